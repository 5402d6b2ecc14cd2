// Random bytes for ephemeral keys and secret-box IVs (the operating system's generator, via
// libsodium), and the seeded generator that reproduces keys from fixed input bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hydro {

inline constexpr std::size_t random_SEEDBYTES = 32;

// Makes libsodium ready on first use; false when it cannot be initialised.
bool ensure_sodium_ready();

// Fills `out` with unpredictable bytes; ends the process when no randomness is available.
void random_buf(void* out, std::size_t len);

// The same `len` bytes for the same source bytes and length (bytes for different lengths are unrelated).
void random_buf_deterministic(void* out, std::size_t len, const std::uint8_t source[random_SEEDBYTES]);

}  // namespace hydro
