// The product manifest as the content backend serves it, read into the manifest types: the
// reader must refuse or accept any text without a crash, and what it accepts must read back
// the same after writing it out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/Product.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ManifestFuzzing.h"
#include "reflection/Json.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelmor_fuzz::dropLogLines();
    vorpel::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vorpel::product product = vorpel::product::fromVorpelManifestContents(text);
    if (!product.components) return 0;

    const Json::Value written = reflection::json::serialize(*product.components);
    // A map without entries is written as null, which is no product manifest.
    if (product.components->empty()) {
        KELMOR_FUZZ_CHECK(written.isNull());
        return 0;
    }
    const auto again = vorpel::readProductManifest(kelmor_fuzz::textOf(written));
    KELMOR_FUZZ_CHECK(again.has_value());
    KELMOR_FUZZ_CHECK(reflection::json::serialize(*again) == written);
    return 0;
}
