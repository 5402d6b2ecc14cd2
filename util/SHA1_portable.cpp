// The compression function in plain C++, for CPUs without the SHA extensions.
#include "util/SHA1Compress.h"

namespace util::sha1 {
namespace {

// n must lie between 1 and 31: a shift by 32 would be undefined. The callers use 1, 5 and 30.
inline std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline std::uint32_t load_be32(const unsigned char* p) {
    // Each byte is widened before its shift, so a high bit in p[0] never reaches the sign of an
    // int.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// The schedule is kept as a ring of 16 words: W[t] overwrites W[t-16].
inline std::uint32_t schedule(std::uint32_t (&w)[16], int t) {
    // The offsets 13, 8 and 2 stand for t-3, t-8 and t-14 modulo 16. For t = 16 the slots read are
    // 13, 8, 2 and 0, and slot 0 is then replaced.
    std::uint32_t v = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    w[t & 15] = v;
    return v;
}

void compress_block(std::uint32_t state[5], const unsigned char* block) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t wt) {
        std::uint32_t t = rotl(a, 5) + f + e + k + wt;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    };

#pragma GCC unroll 16
    for (int t = 0; t < 16; ++t) step((b & c) | (~b & d), 0x5a827999u, w[t]);
#pragma GCC unroll 4
    // From here on schedule() must run once per t in rising order, since each call overwrites a
    // word that later calls no longer need.
    for (int t = 16; t < 20; ++t) step((b & c) | (~b & d), 0x5a827999u, schedule(w, t));
#pragma GCC unroll 20
    for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ed9eba1u, schedule(w, t));
#pragma GCC unroll 20
    for (int t = 40; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8f1bbcdcu, schedule(w, t));
#pragma GCC unroll 20
    for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xca62c1d6u, schedule(w, t));

    // Adding to the old state chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

void compress_portable(std::uint32_t state[5], const unsigned char* data, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i) compress_block(state, data + 64 * i);
}

}  // namespace util::sha1
