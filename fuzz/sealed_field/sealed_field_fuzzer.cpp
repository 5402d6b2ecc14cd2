// Log lines through the sealed-field opener of the sealed-log reader: any line must come back
// opened, marked as not opening, or unchanged, without a crash. The reader's key is the test
// key of the sealed-log known answers (tests/crypto/data/hydrogen.json), so that the seeds hold
// fields that open.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "crypto/hydrogen.h"
#include "crypto/tools/field_opener.h"
#include "crypto/tools/reader_key.h"
#include "fuzz/FuzzCheck.h"

namespace {

constexpr std::string_view test_reader_secret = "d9fb811b796b6c4d5504e6d9c5dd5a44c63c0b70d506332dff57a1dc4b818738";

std::optional<hydro_kx_keypair> reader;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (hydro_init() != 0) __builtin_trap();
    reader = sealed_log::keypair_from_secret_hex(test_reader_secret);
    if (!reader) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh opener per input, so that no input depends on the session key an earlier one left.
    sealed_log::FieldOpener opener(*reader);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (true) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        const sealed_log::FieldOpener::Result result = opener.open_line(line);
        if (!result.had_field) KELMOR_FUZZ_CHECK(result.line == line);
        KELMOR_FUZZ_CHECK(result.had_field || !result.opened);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
