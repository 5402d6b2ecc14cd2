// A release manifest as the content backend serves it, read into the manifest types: the
// reader must refuse or accept any text without a crash, and what it accepts must read back
// the same after writing it out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/src/vorpel/Manifests.h"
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
    const auto manifest = vorpel::readReleaseManifest(text);
    if (!manifest) return 0;

    const Json::Value written = reflection::json::serialize(*manifest);
    const auto again = vorpel::readReleaseManifest(kelmor_fuzz::textOf(written));
    KELMOR_FUZZ_CHECK(again.has_value());
    KELMOR_FUZZ_CHECK(reflection::json::serialize(*again) == written);
    return 0;
}
