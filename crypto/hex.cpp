// Hex coding without data-dependent table lookups or branches on the digits' values, since
// keys pass through it.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/hydrogen.h"

namespace {

char hex_digit(unsigned nibble) {
    // nibble < 10 makes (nibble - 10) negative, so the shifted mask turns 'a' - 10 into '0'.
    const int value = static_cast<int>(nibble);
    return static_cast<char>(value + 87 + (((value - 10) >> 8) & ~38));
}

struct decoded_digit {
    unsigned value;
    bool valid;
};

decoded_digit decode_digit(unsigned char c) {
    const unsigned number = static_cast<unsigned>(c) - '0';
    const unsigned letter = (static_cast<unsigned>(c) | 0x20u) - 'a';
    const unsigned is_number = 0u - static_cast<unsigned>(number < 10);
    const unsigned is_letter = 0u - static_cast<unsigned>(letter < 6);
    return {(number & is_number) | ((letter + 10) & is_letter), (is_number | is_letter) != 0};
}

}  // namespace

extern "C" {

char* hydro_bin2hex(char* hex, size_t hex_maxlen, const uint8_t* bin, size_t bin_len) {
    // A short buffer is a programming error; writing a truncated key would hide it.
    if (bin_len >= SIZE_MAX / 2 || hex_maxlen <= bin_len * 2) std::abort();
    for (size_t i = 0; i < bin_len; ++i) {
        hex[2 * i] = hex_digit(bin[i] >> 4);
        hex[2 * i + 1] = hex_digit(bin[i] & 0x0f);
    }
    hex[2 * bin_len] = '\0';
    return hex;
}

int hydro_hex2bin(uint8_t* bin, size_t bin_maxlen, const char* hex, size_t hex_len, const char* ignore,
                  const char** hex_end_p) {
    size_t written = 0;
    size_t pos = 0;
    bool half_pending = false;
    unsigned high = 0;
    bool failed = false;

    for (; pos < hex_len; ++pos) {
        const unsigned char c = static_cast<unsigned char>(hex[pos]);
        const decoded_digit digit = decode_digit(c);
        if (!digit.valid) {
            // strchr also finds the terminator, so a NUL byte is in every ignore set.
            if (ignore != nullptr && !half_pending && std::strchr(ignore, c) != nullptr) continue;
            break;
        }
        if (written == bin_maxlen) {
            errno = ERANGE;
            failed = true;
            break;
        }
        if (half_pending) {
            bin[written++] = static_cast<uint8_t>(high * 16 + digit.value);
        } else {
            high = digit.value;
        }
        half_pending = !half_pending;
    }
    if (half_pending) {
        errno = EINVAL;
        failed = true;
        --pos;
    }
    if (hex_end_p != nullptr) {
        *hex_end_p = hex + pos;
    } else if (pos != hex_len) {
        errno = EINVAL;
        failed = true;
    }
    return failed ? -1 : static_cast<int>(written);
}

}  // extern "C"
