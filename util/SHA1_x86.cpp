// The compression function on the x86 SHA extensions, and the run-time choice between it
// and the portable form. Only the functions marked with the target attribute use the
// extensions, so the rest of the program runs on any x86-64 CPU.
#include "util/SHA1Compress.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KELMOR_SHA1_X86 1
#endif

namespace util::sha1 {

#ifdef KELMOR_SHA1_X86

namespace {

#define KELMOR_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds with round function F on message words `w` (W[t] in the highest lane).
// `abcd` holds A in its highest lane; `e_plus_w` is E added to the first word.
// The next group's E is rol(A of this group's input, 30), which sha1nexte derives.
template <int F>
KELMOR_SHA_TARGET inline void four_rounds(__m128i& abcd, __m128i& previous_abcd, __m128i e_plus_w) {
    previous_abcd = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e_plus_w, F);
}

// Message words of group g+4 from groups g..g+3 (ring of four registers).
KELMOR_SHA_TARGET inline __m128i next_words(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w0, w1), w2), w3);
}

template <int F>
KELMOR_SHA_TARGET inline void five_groups(int first, __m128i (&w)[4], __m128i& abcd, __m128i& previous_abcd) {
#pragma GCC unroll 5
    for (int g = first; g < first + 5; ++g) {
        __m128i& current = w[g & 3];
        four_rounds<F>(abcd, previous_abcd, _mm_sha1nexte_epu32(previous_abcd, current));
        if (g + 4 < 20) current = next_words(current, w[(g + 1) & 3], w[(g + 2) & 3], w[(g + 3) & 3]);
    }
}

}  // namespace

KELMOR_SHA_TARGET void compress_hardware(std::uint32_t state[5], const unsigned char* data, std::size_t blocks) {
    // Reverses all 16 bytes: big-endian words, W[t] of the lowest address in the highest lane.
    const __m128i byte_order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);

    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (std::size_t i = 0; i < blocks; ++i, data += 64) {
        // Memory latency, not the rounds, limits large inputs; the CPU's own prefetcher stops
        // at page boundaries. Prefetching never faults, so reading past the end is harmless.
        _mm_prefetch(reinterpret_cast<const char*>(data) + 512, _MM_HINT_T0);
        const __m128i abcd_start = abcd;
        const __m128i e_start = e;

        __m128i w[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            w[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * j)), byte_order);

        // Group 0 takes E from the state; every later group derives it with sha1nexte.
        __m128i previous_abcd;
        four_rounds<0>(abcd, previous_abcd, _mm_add_epi32(e, w[0]));
        w[0] = next_words(w[0], w[1], w[2], w[3]);
#pragma GCC unroll 4
        for (int g = 1; g < 5; ++g) {
            __m128i& current = w[g & 3];
            four_rounds<0>(abcd, previous_abcd, _mm_sha1nexte_epu32(previous_abcd, current));
            current = next_words(current, w[(g + 1) & 3], w[(g + 2) & 3], w[(g + 3) & 3]);
        }
        five_groups<1>(5, w, abcd, previous_abcd);
        five_groups<2>(10, w, abcd, previous_abcd);
        five_groups<3>(15, w, abcd, previous_abcd);

        e = _mm_sha1nexte_epu32(previous_abcd, e_start);
        abcd = _mm_add_epi32(abcd, abcd_start);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

bool hardware_available() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & (1u << 9);
    const bool sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}

#else

bool hardware_available() { return false; }

void compress_hardware(std::uint32_t state[5], const unsigned char* data, std::size_t blocks) {
    compress_portable(state, data, blocks);
}

#endif

CompressFunction best_compress() {
    static const CompressFunction chosen = hardware_available() ? compress_hardware : compress_portable;
    return chosen;
}

}  // namespace util::sha1
