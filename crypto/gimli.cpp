/*
 * Permutes a 48-byte state, treated as twelve little-endian words in three rows of four columns,
 * and supplies the small steps that sponge code builds on it. Callers XOR data into the first 16
 * bytes, pad after the last of it, and permute between blocks. A tag goes into the final byte,
 * outside the rate, so it never collides with absorbed data.
 */
#include "crypto/internal/gimli.h"

#include <utility>

namespace hydro {
namespace {

constexpr std::uint32_t round_constant_base = 0x9e377900u;

// `bits` must be 1..31, since a shift by 32 is undefined.
std::uint32_t rotate_left(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

std::uint32_t load_le32(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void store_le32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void gimli_core(std::uint8_t state[gimli_BLOCKBYTES]) {
    std::uint32_t w[12];
    for (int i = 0; i < 12; ++i) w[i] = load_le32(state + 4 * i);

    // Counting down puts the neighbour swap and constant on rounds 24, 20 ... 4 and the far swap
    // on 22, 18 ... 2.
    for (std::uint32_t round = 24; round > 0; --round) {
        for (int column = 0; column < 4; ++column) {
            const std::uint32_t x = rotate_left(w[column], 24);
            const std::uint32_t y = rotate_left(w[4 + column], 9);
            const std::uint32_t z = w[8 + column];
            w[8 + column] = x ^ (z << 1) ^ ((y & z) << 2);
            w[4 + column] = y ^ x ^ ((x | z) << 1);
            w[column] = z ^ y ^ ((x & y) << 3);
        }
        if (round % 4 == 0) {
            std::swap(w[0], w[1]);
            std::swap(w[2], w[3]);
            w[0] ^= round_constant_base + round;
        } else if (round % 4 == 2) {
            std::swap(w[0], w[2]);
            std::swap(w[1], w[3]);
        }
    }

    for (int i = 0; i < 12; ++i) store_le32(state + 4 * i, w[i]);
}

void gimli_permute_tagged(std::uint8_t state[gimli_BLOCKBYTES], std::uint8_t tag) {
    state[gimli_BLOCKBYTES - 1] ^= tag;
    gimli_core(state);
}

void gimli_pad(std::uint8_t state[gimli_BLOCKBYTES], std::size_t pos, std::uint8_t domain) {
    // Domain 0xf gives 0x1f; at `pos` 15 the 0x80 lands on the same byte, making 0x9f.
    state[pos] ^= static_cast<std::uint8_t>((domain << 1) | 1);
    state[gimli_RATE - 1] ^= 0x80;
}

void gimli_xor_into_rate(std::uint8_t state[gimli_BLOCKBYTES], const std::uint8_t* data, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i) state[i] ^= data[i];
}

}  // namespace hydro
