// X25519 with the library's input rules: the scalar is clamped (a copy; stored secret keys
// stay as drawn), the point's bit 255 counts as +2^255 instead of being masked, and an
// all-zero result is a failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hydro {

inline constexpr std::size_t x25519_BYTES = 32;

// Shared secret of `scalar` and `point`. On failure (a small-order point) writes 32 zero
// bytes and returns -1.
int x25519_scalarmult(std::uint8_t out[x25519_BYTES], const std::uint8_t scalar[x25519_BYTES],
                      const std::uint8_t point[x25519_BYTES]);

// Public key of `scalar` (the multiple of the base point 9).
int x25519_scalarmult_base(std::uint8_t out[x25519_BYTES], const std::uint8_t scalar[x25519_BYTES]);

}  // namespace hydro
