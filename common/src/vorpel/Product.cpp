/*
 * Turns a file, a text or a parsed map into a product, each route handing its result to the next.
 */
#include "common/src/vorpel/Product.h"

#include "common/src/vorpel/WholeFile.h"

namespace vorpel {

product product::fromVorpelManifestContents(const std::string& text) {
    if (text.empty()) return {};
    std::optional<ProductManifest> manifest = readProductManifest(text);
    if (!manifest) return {};
    return fromVorpelManifest(*manifest);
}

product product::fromVorpelManifest(const std::map<std::string, std::vector<Release>>& manifest) {
    product result;
    result.components = manifest;
    return result;
}

product product::fromVorpelManifestFile(kelmor::filesystem::base_filesystem& fs,
                                        const kelmor::filesystem::path& file, std::error_code& ec) {
    std::optional<std::string> text = readWholeFile(fs, file, ec);
    if (!text) return {};
    // A document with errors leaves `ec` clear, so callers must also check whether `components` is
    // engaged.
    return fromVorpelManifestContents(*text);
}

}  // namespace vorpel
