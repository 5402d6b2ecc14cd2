/*
 * Hashes data by XORing it byte by byte into a sponge, then squeezes out as many bytes as asked.
 * Both set-ups send an encoded block of label, context, key and tweak through hash_update, the
 * same path the message takes. The order is one init, then updates, then one final, which appends
 * the output length, pads and wipes the state, so reuse needs a new init.
 */
#include "crypto/internal/hash.h"

#include <cstring>

#include "crypto/internal/memory.h"

namespace hydro {
namespace {

// Label, context, key part and optional tweak part; the longest is 80 bytes.
constexpr std::size_t max_init_block = 80;

std::size_t build_init_block(std::uint8_t block[max_init_block], const char label[4],
                             const char ctx[hash_CONTEXTBYTES], const std::uint8_t* key,
                             const std::uint64_t* tweak) {
    std::memset(block, 0, max_init_block);
    block[0] = 4;
    std::memcpy(block + 1, label, 4);
    block[5] = hash_CONTEXTBYTES;
    std::memcpy(block + 6, ctx, hash_CONTEXTBYTES);
    // Label and context with their length bytes take 14 bytes; two zeros fill the first 16.
    std::size_t len = 16;
    if (key != nullptr) {
        block[len] = hash_KEYBYTES;
        std::memcpy(block + len + 1, key, hash_KEYBYTES);
        // The length byte and 32 key bytes take 33, rounded up to 48. Without a key one zero block
        // stands here, and its zero length byte tells it from an all-zero key.
        len += 48;
    } else {
        len += 16;
    }
    if (tweak != nullptr) {
        block[len] = 8;
        store_le64(block + len + 1, *tweak);
        len += 16;
    }
    return len;
}

void init_with_block(hash_state& st, const char label[4], const char ctx[hash_CONTEXTBYTES],
                     const std::uint8_t* key, const std::uint64_t* tweak) {
    std::memset(st.state, 0, sizeof st.state);
    st.offset = 0;
    std::uint8_t block[max_init_block];
    const std::size_t len = build_init_block(block, label, ctx, key, tweak);
    // `len` is a multiple of 16 (80 with key and tweak), so `offset` is back at 0 when the message
    // begins.
    hash_update(st, block, len);
    secure_wipe(block, sizeof block);
}

bool valid_output_length(std::size_t len) {
    return len >= hash_BYTES_MIN && len <= hash_BYTES_MAX;
}

}  // namespace

void hash_init(hash_state& st, const char ctx[hash_CONTEXTBYTES], const std::uint8_t* key) {
    init_with_block(st, "kmac", ctx, key, nullptr);
}

void hash_init_tweaked(hash_state& st, const char ctx[hash_CONTEXTBYTES], const std::uint8_t* key,
                       std::uint64_t tweak) {
    init_with_block(st, "tmac", ctx, key, &tweak);
}

void hash_update(hash_state& st, const void* data, std::size_t len) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < len; ++i) {
        st.state[st.offset] ^= bytes[i];
        // Permuting as soon as the rate is full keeps `offset` in 0..15, which gimli_pad relies
        // on.
        if (++st.offset == gimli_RATE) {
            gimli_permute_tagged(st.state, 0);
            st.offset = 0;
        }
    }
}

int hash_final(hash_state& st, std::uint8_t* out, std::size_t out_len) {
    if (!valid_output_length(out_len)) return -1;

    std::uint8_t trailer[4];
    std::size_t trailer_len;
    // The trailer is the count of length bytes, the length low byte first, then 0: 32 gives 1, 32,
    // 0 and 300 gives 2, 44, 1, 0.
    if (out_len <= 255) {
        trailer[0] = 1;
        trailer[1] = static_cast<std::uint8_t>(out_len);
        trailer[2] = 0;
        trailer_len = 3;
    } else {
        trailer[0] = 2;
        trailer[1] = static_cast<std::uint8_t>(out_len & 0xff);
        trailer[2] = static_cast<std::uint8_t>(out_len >> 8);
        trailer[3] = 0;
        trailer_len = 4;
    }
    hash_update(st, trailer, trailer_len);
    gimli_pad(st.state, st.offset, gimli_DOMAIN_XOF);

    // Each chunk follows a permutation, the first of which also mixes in the padding; 40 bytes
    // come out as 16, 16 and 8.
    for (std::size_t done = 0; done < out_len; done += gimli_RATE) {
        gimli_permute_tagged(st.state, 0);
        const std::size_t chunk = out_len - done < gimli_RATE ? out_len - done : gimli_RATE;
        std::memcpy(out + done, st.state, chunk);
    }
    secure_wipe(&st, sizeof st);
    return 0;
}

int hash_hash(std::uint8_t* out, std::size_t out_len, const void* in, std::size_t in_len,
              const char ctx[hash_CONTEXTBYTES], const std::uint8_t* key) {
    // Checked before the set-up because hash_final refuses a bad length without wiping the keyed
    // state.
    if (!valid_output_length(out_len)) return -1;
    hash_state st;
    hash_init(st, ctx, key);
    hash_update(st, in, in_len);
    return hash_final(st, out, out_len);
}

int kdf_derive_from_key(std::uint8_t* subkey, std::size_t subkey_len, std::uint64_t subkey_id,
                        const char ctx[hash_CONTEXTBYTES], const std::uint8_t key[kdf_KEYBYTES]) {
    if (!valid_output_length(subkey_len)) return -1;
    hash_state st;
    // No message follows: the id in the set-up block is what separates subkeys of one key, context
    // and length.
    hash_init_tweaked(st, ctx, key, subkey_id);
    return hash_final(st, subkey, subkey_len);
}

}  // namespace hydro
