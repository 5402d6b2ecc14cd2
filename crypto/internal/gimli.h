// The Gimli permutation over a 48-byte state and the sponge steps built on it (tagged
// permutation, padding). Every other primitive of the subset is a sponge over this state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hydro {

inline constexpr std::size_t gimli_BLOCKBYTES = 48;
inline constexpr std::size_t gimli_RATE = 16;

inline constexpr std::uint8_t gimli_TAG_HEADER = 0x01;
inline constexpr std::uint8_t gimli_TAG_PAYLOAD = 0x02;
inline constexpr std::uint8_t gimli_TAG_FINAL = 0x08;
inline constexpr std::uint8_t gimli_TAG_FINAL0 = 0xf8;
inline constexpr std::uint8_t gimli_TAG_KEY0 = 0xfe;
inline constexpr std::uint8_t gimli_TAG_KEY = 0xff;

inline constexpr std::uint8_t gimli_DOMAIN_AEAD = 0x0;
inline constexpr std::uint8_t gimli_DOMAIN_XOF = 0xf;

// The 24-round permutation; the state's words are little-endian whatever the host order.
void gimli_core(std::uint8_t state[gimli_BLOCKBYTES]);

// XORs `tag` into the last state byte, then permutes.
void gimli_permute_tagged(std::uint8_t state[gimli_BLOCKBYTES], std::uint8_t tag);

// Marks the end of absorbed data at `pos` (0..15) of the rate for the given domain.
void gimli_pad(std::uint8_t state[gimli_BLOCKBYTES], std::size_t pos, std::uint8_t domain);

// XORs `len` bytes (at most the rate) into the start of the state.
void gimli_xor_into_rate(std::uint8_t state[gimli_BLOCKBYTES], const std::uint8_t* data, std::size_t len);

}  // namespace hydro
