#include "crypto/internal/x25519.h"

#include <sodium.h>

#include <cstring>

#include "crypto/internal/memory.h"
#include "crypto/internal/random.h"

namespace hydro {
namespace {

// libsodium masks bit 255 of a point, this format reduces it: 2^255 = 19 (mod 2^255 - 19).
// So a point with the bit set is replaced by (point without the bit) + 19, reduced once more
// if the addition sets the bit again; libsodium copes with the non-canonical rest.
void reduce_top_bit(std::uint8_t point[x25519_BYTES]) {
    for (int pass = 0; pass < 2 && (point[31] & 0x80) != 0; ++pass) {
        point[31] &= 0x7f;
        unsigned carry = 19;
        for (std::size_t i = 0; i < x25519_BYTES && carry != 0; ++i) {
            const unsigned sum = point[i] + carry;
            point[i] = static_cast<std::uint8_t>(sum);
            carry = sum >> 8;
        }
    }
}

bool is_all_zero(const std::uint8_t* bytes, std::size_t len) {
    std::uint8_t any = 0;
    for (std::size_t i = 0; i < len; ++i) any |= bytes[i];
    return any == 0;
}

}  // namespace

int x25519_scalarmult(std::uint8_t out[x25519_BYTES], const std::uint8_t scalar[x25519_BYTES],
                      const std::uint8_t point[x25519_BYTES]) {
    std::uint8_t reduced[x25519_BYTES];
    std::memcpy(reduced, point, x25519_BYTES);
    reduce_top_bit(reduced);
    const bool ok = ensure_sodium_ready() && crypto_scalarmult(out, scalar, reduced) == 0 &&
                    !is_all_zero(out, x25519_BYTES);
    if (!ok) {
        std::memset(out, 0, x25519_BYTES);
        return -1;
    }
    return 0;
}

int x25519_scalarmult_base(std::uint8_t out[x25519_BYTES], const std::uint8_t scalar[x25519_BYTES]) {
    if (!ensure_sodium_ready() || crypto_scalarmult_base(out, scalar) != 0) {
        std::memset(out, 0, x25519_BYTES);
        return -1;
    }
    return 0;
}

}  // namespace hydro
