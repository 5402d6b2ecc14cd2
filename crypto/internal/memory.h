// Helpers for secret data: wiping that the compiler may not drop, comparison whose time does
// not depend on where the inputs differ, and little-endian 64-bit encoding for the formats.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hydro {

// Overwrites `len` bytes with zeros through a volatile pointer, so the stores survive even
// when the buffer is never read again.
inline void secure_wipe(void* data, std::size_t len) {
    volatile auto* bytes = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < len; ++i) bytes[i] = 0;
}

// True when both ranges hold the same bytes; always reads all `len` bytes of each.
inline bool equal_in_constant_time(const std::uint8_t* a, const std::uint8_t* b, std::size_t len) {
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < len; ++i) difference = difference | (a[i] ^ b[i]);
    return difference == 0;
}

inline void store_le64(std::uint8_t out[8], std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace hydro
