/*
 * Encrypts and authenticates messages with a sponge, giving a 20-byte synthetic IV, a 16-byte MAC
 * and then the ciphertext. Encryption takes two passes: the first digests the random IV and
 * message into the synthetic IV, the second uses that as its nonce to produce ciphertext and MAC.
 * The random IV itself is not stored. Decryption repeats just the second pass with the stored
 * synthetic IV and compares MACs. Key, context and message id enter the set-up of each pass, so
 * both sides must supply the same ones.
 */
#include "crypto/internal/secretbox.h"

#include <cstring>

#include "crypto/internal/memory.h"
#include "crypto/internal/random.h"

namespace hydro {
namespace {

// XORs the 32 key bytes into the 32 bytes beyond the rate and permutes, twice over. Callers then
// take their result from the start of that same region, at byte 16.
void finalize(std::uint8_t state[gimli_BLOCKBYTES], const std::uint8_t key[hydro_secretbox_KEYBYTES],
              std::uint8_t tag) {
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < hydro_secretbox_KEYBYTES; ++i) state[gimli_RATE + i] ^= key[i];
        gimli_permute_tagged(state, tag);
    }
}

// Pass 1: the synthetic IV, a keyed digest of the IV and the whole message.
void compute_siv(std::uint8_t siv[secretbox_SIVBYTES], const std::uint8_t* m, std::size_t mlen,
                 std::uint64_t msg_id, const char ctx[hydro_secretbox_CONTEXTBYTES],
                 const std::uint8_t key[hydro_secretbox_KEYBYTES], const std::uint8_t iv[secretbox_IVBYTES]) {
    std::uint8_t state[gimli_BLOCKBYTES];
    secretbox_setup(state, gimli_TAG_KEY0, iv, msg_id, ctx, key);
    std::size_t done = 0;
    // A 40-byte message takes two full blocks and a tail of 8; a 32-byte one takes two and an
    // empty tail, which is still padded and permuted. `done` never passes `mlen`, so the
    // subtraction cannot wrap.
    for (; mlen - done >= gimli_RATE; done += gimli_RATE) {
        gimli_xor_into_rate(state, m + done, gimli_RATE);
        gimli_permute_tagged(state, gimli_TAG_PAYLOAD);
    }
    const std::size_t tail = mlen - done;
    gimli_xor_into_rate(state, m + done, tail);
    gimli_pad(state, tail, gimli_DOMAIN_XOF);
    gimli_permute_tagged(state, gimli_TAG_PAYLOAD);
    finalize(state, key, gimli_TAG_FINAL0);
    std::memcpy(siv, state + gimli_RATE, secretbox_SIVBYTES);
    secure_wipe(state, sizeof state);
}

enum class direction { encrypt, decrypt };

// Pass 2 and decryption share one duplex: the keystream comes from the rate before each
// block's permutation, and the ciphertext (not the plaintext) replaces the rate. Works in
// place (`out` may equal `in`). Leaves the MAC in `mac`.
void run_duplex(direction dir, std::uint8_t* out, const std::uint8_t* in, std::size_t len,
                std::uint8_t mac[secretbox_MACBYTES], std::uint64_t msg_id,
                const char ctx[hydro_secretbox_CONTEXTBYTES], const std::uint8_t key[hydro_secretbox_KEYBYTES],
                const std::uint8_t siv[secretbox_SIVBYTES]) {
    std::uint8_t state[gimli_BLOCKBYTES];
    secretbox_setup(state, gimli_TAG_KEY, siv, msg_id, ctx, key);
    // `input` is read before `out` is written, which is what lets the buffers coincide. Either way
    // state[i] ends up as the ciphertext byte, so both directions go through the same states and
    // arrive at the same MAC.
    const auto duplex = [&](std::size_t at, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t input = in[at + i];
            const std::uint8_t output = static_cast<std::uint8_t>(input ^ state[i]);
            out[at + i] = output;
            state[i] = dir == direction::encrypt ? output : input;
        }
    };
    std::size_t done = 0;
    for (; len - done >= gimli_RATE; done += gimli_RATE) {
        duplex(done, gimli_RATE);
        gimli_permute_tagged(state, gimli_TAG_PAYLOAD);
    }
    // The tail may be empty; it is padded all the same.
    duplex(done, len - done);
    // The padding is XORed in after the tail's ciphertext, so the MAC also depends on where the
    // message ends.
    gimli_pad(state, len - done, gimli_DOMAIN_AEAD);
    gimli_permute_tagged(state, gimli_TAG_PAYLOAD);
    finalize(state, key, gimli_TAG_FINAL);
    std::memcpy(mac, state + gimli_RATE, secretbox_MACBYTES);
    secure_wipe(state, sizeof state);
}

}  // namespace

void secretbox_setup(std::uint8_t state[gimli_BLOCKBYTES], std::uint8_t key_tag,
                     const std::uint8_t nonce[secretbox_IVBYTES], std::uint64_t msg_id,
                     const char ctx[hydro_secretbox_CONTEXTBYTES],
                     const std::uint8_t key[hydro_secretbox_KEYBYTES]) {
    std::memset(state, 0, gimli_BLOCKBYTES);
    // Two length bytes, the six-character label and the eight-byte context fill the 16-byte rate
    // exactly.
    state[0] = 6;
    std::memcpy(state + 1, "sbx256", 6);
    state[7] = hydro_secretbox_CONTEXTBYTES;
    std::memcpy(state + 8, ctx, hydro_secretbox_CONTEXTBYTES);
    gimli_permute_tagged(state, gimli_TAG_HEADER);

    gimli_xor_into_rate(state, key, gimli_RATE);
    // `key_tag` differs between the two passes, so their states part here even if the nonces were
    // equal.
    gimli_permute_tagged(state, key_tag);
    gimli_xor_into_rate(state, key + gimli_RATE, gimli_RATE);
    gimli_permute_tagged(state, key_tag);

    // The length byte and the first 15 nonce bytes fill one rate block; the other five go into the
    // next.
    state[0] ^= secretbox_IVBYTES;
    for (std::size_t i = 0; i < 15; ++i) state[1 + i] ^= nonce[i];
    gimli_permute_tagged(state, gimli_TAG_HEADER);

    // The nonce's last five bytes and the message id overlap at byte 4.
    gimli_xor_into_rate(state, nonce + 15, secretbox_IVBYTES - 15);
    std::uint8_t id[8];
    store_le64(id, msg_id);
    // The id covers bytes 4..11, and byte 4 already holds nonce[19]. It has to be XORed in, as
    // assigning would drop that nonce byte.
    for (std::size_t i = 0; i < 8; ++i) state[4 + i] ^= id[i];
    gimli_permute_tagged(state, gimli_TAG_HEADER);
}

void secretbox_encrypt_iv(std::uint8_t* c, const void* m, std::size_t mlen, std::uint64_t msg_id,
                          const char ctx[hydro_secretbox_CONTEXTBYTES],
                          const std::uint8_t key[hydro_secretbox_KEYBYTES],
                          const std::uint8_t iv[secretbox_IVBYTES]) {
    // Moving the message to its final place first makes any overlap of c and m safe.
    std::uint8_t* payload = c + hydro_secretbox_HEADERBYTES;
    // Skipping the move lets an empty message come with a null `m`.
    if (mlen != 0) std::memmove(payload, m, mlen);

    std::uint8_t siv[secretbox_SIVBYTES];
    compute_siv(siv, payload, mlen, msg_id, ctx, key, iv);
    std::uint8_t mac[secretbox_MACBYTES];
    run_duplex(direction::encrypt, payload, payload, mlen, mac, msg_id, ctx, key, siv);
    // The header takes 36 bytes, so a 10-byte message gives 46 in all.
    std::memcpy(c, siv, secretbox_SIVBYTES);
    std::memcpy(c + secretbox_SIVBYTES, mac, secretbox_MACBYTES);
}

}  // namespace hydro

extern "C" {

int hydro_secretbox_encrypt(uint8_t* c, const void* m_, size_t mlen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES]) {
    std::uint8_t iv[hydro::secretbox_IVBYTES];
    // A fresh IV makes equal messages encrypt differently. Missing randomness ends the process
    // here, so 0 is the only result.
    hydro::random_buf(iv, sizeof iv);
    hydro::secretbox_encrypt_iv(c, m_, mlen, msg_id, ctx, key, iv);
    hydro::secure_wipe(iv, sizeof iv);
    return 0;
}

int hydro_secretbox_decrypt(void* m_, const uint8_t* c, size_t clen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES]) {
    // Must come before the subtraction, which would wrap for a shorter input. Exactly 36 bytes is
    // a valid length and means an empty message.
    if (clen < hydro_secretbox_HEADERBYTES) return -1;
    const std::size_t mlen = clen - hydro_secretbox_HEADERBYTES;
    // Copied first: `m` may overlap `c`.
    std::uint8_t siv[hydro::secretbox_SIVBYTES];
    std::uint8_t expected_mac[hydro::secretbox_MACBYTES];
    std::memcpy(siv, c, sizeof siv);
    std::memcpy(expected_mac, c + hydro::secretbox_SIVBYTES, sizeof expected_mac);

    auto* m = static_cast<std::uint8_t*>(m_);
    // Decryption then runs in place in `m`, which therefore needs room for `mlen` bytes even when
    // the MAC turns out wrong.
    if (mlen != 0) std::memmove(m, c + hydro_secretbox_HEADERBYTES, mlen);
    std::uint8_t mac[hydro::secretbox_MACBYTES];
    hydro::run_duplex(hydro::direction::decrypt, m, m, mlen, mac, msg_id, ctx, key, siv);
    if (!hydro::equal_in_constant_time(mac, expected_mac, sizeof mac)) {
        // The plaintext is already in `m` before the MACs can be compared, so a mismatch zeroes
        // it; the caller's earlier contents are not restored.
        hydro::secure_wipe(m, mlen);
        return -1;
    }
    return 0;
}

}  // extern "C"
