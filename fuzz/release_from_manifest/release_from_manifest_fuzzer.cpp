// A release manifest turned into the release model, the step that makes outside input safe to
// install: whatever the text, a release that comes out valid must keep the promises of
// common/src/vorpel/Release.h about its paths and content SHA-1 values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/Release.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ManifestFuzzing.h"

namespace {

using kelmor::filesystem::path;

bool safeRelativePath(const path& p) {
    if (p.rooted() || p.components.empty()) return false;
    for (const std::string& name : p.components) {
        if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return false;
    }
    return true;
}

bool contentSha1(const std::string& text) {
    return text.size() == 40 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A folder on the way to an entry is a directory, so it cannot be a file or a link as well.
bool foldersAboveAreNoFilesOrLinks(const vorpel::release& release, const path& p) {
    for (std::size_t n = 1; n < p.components.size(); ++n) {
        const path above(p.components.begin(), p.components.begin() + static_cast<std::ptrdiff_t>(n), p.root);
        if (release.files.contains(above) || release.links.contains(above)) return false;
    }
    return true;
}

void checkPromises(const vorpel::release& release) {
    for (const path& directory : release.directories) {
        KELMOR_FUZZ_CHECK(safeRelativePath(directory));
        KELMOR_FUZZ_CHECK(!release.files.contains(directory) && !release.links.contains(directory));
        KELMOR_FUZZ_CHECK(foldersAboveAreNoFilesOrLinks(release, directory));
    }
    for (const auto& [file, entry] : release.files) {
        KELMOR_FUZZ_CHECK(safeRelativePath(file));
        KELMOR_FUZZ_CHECK(!release.links.contains(file));
        KELMOR_FUZZ_CHECK(foldersAboveAreNoFilesOrLinks(release, file));
        KELMOR_FUZZ_CHECK(contentSha1(entry.sha1));
    }
    for (const auto& [link, target] : release.links) {
        KELMOR_FUZZ_CHECK(safeRelativePath(link));
        KELMOR_FUZZ_CHECK(foldersAboveAreNoFilesOrLinks(release, link));
        KELMOR_FUZZ_CHECK(!target.rooted());
    }
    for (const auto& [sha1, sources] : release.sources) KELMOR_FUZZ_CHECK(contentSha1(sha1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelmor_fuzz::dropLogLines();
    vorpel::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vorpel::release release = vorpel::release::fromVorpelManifestContents(text);
    if (release.valid) checkPromises(release);
    return 0;
}
