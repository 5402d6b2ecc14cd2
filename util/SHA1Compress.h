#pragma once
// The SHA-1 compression function in its two forms. Each call compresses `blocks` whole
// 64-byte blocks of `data` into `state` (H0..H4). SHA1 picks one once per object; the
// portable form runs everywhere, the hardware form only where hardware_available() is true.

#include <cstddef>
#include <cstdint>

namespace util::sha1 {

using CompressFunction = void (*)(std::uint32_t state[5], const unsigned char* data, std::size_t blocks);

void compress_portable(std::uint32_t state[5], const unsigned char* data, std::size_t blocks);

// True when the CPU has the SHA extensions (and the SSE levels their use needs).
bool hardware_available();
// Only valid to call when hardware_available() is true.
void compress_hardware(std::uint32_t state[5], const unsigned char* data, std::size_t blocks);

// The fastest form this CPU supports, decided once.
CompressFunction best_compress();

}  // namespace util::sha1
