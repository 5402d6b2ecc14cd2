// The N pattern at this format's version: the session keys depend only on the X25519 result,
// so the transcript hash and the pre-shared key (which feed nothing but that hash) are not
// computed at all; the keys are byte for byte those of the full exchange.
#include <cstdlib>
#include <cstring>

#include "crypto/hydrogen.h"
#include "crypto/internal/hash.h"
#include "crypto/internal/kx.h"
#include "crypto/internal/memory.h"
#include "crypto/internal/random.h"
#include "crypto/internal/x25519.h"

namespace hydro {
namespace {

constexpr char kx_context[hash_CONTEXTBYTES] = {'h', 'y', 'd', 'r', 'o', '_', 'k', 'x'};
constexpr char chaining_context[hash_CONTEXTBYTES] = {'k', 'd', 'f', '_', 'c', 'k', '_', 'k'};

// key0 and key1: the sender receives on key0 and sends on key1; the receiver swaps them.
struct kx_directional_keys {
    std::uint8_t key0[32];
    std::uint8_t key1[32];
};

// -1 when the peer's point has small order.
int derive_directional_keys(kx_directional_keys& out, const std::uint8_t own_sk[32],
                            const std::uint8_t peer_point[32]) {
    std::uint8_t dh[x25519_BYTES];
    if (x25519_scalarmult(dh, own_sk, peer_point) != 0) return -1;
    kx_chaining_keys chain;
    kx_derive_chaining_keys(chain, dh);
    kdf_derive_from_key(out.key0, sizeof out.key0, 0, kx_context, chain.ck);
    kdf_derive_from_key(out.key1, sizeof out.key1, 1, kx_context, chain.ck);
    secure_wipe(dh, sizeof dh);
    secure_wipe(&chain, sizeof chain);
    return 0;
}

}  // namespace

void kx_derive_chaining_keys(kx_chaining_keys& out, const std::uint8_t dh[32]) {
    // Keyed with 32 zero bytes (the initial chaining key), which differs from the unkeyed hash.
    const std::uint8_t initial_chaining_key[hash_KEYBYTES] = {};
    std::uint8_t both[64];
    hash_hash(both, sizeof both, dh, x25519_BYTES, chaining_context, initial_chaining_key);
    std::memcpy(out.ck, both, 32);
    std::memcpy(out.k, both + 32, 32);
    secure_wipe(both, sizeof both);
}

int kx_n_1_with_ephemeral(hydro_kx_session_keypair* kp, std::uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                          const std::uint8_t peer_static_pk[hydro_kx_PUBLICKEYBYTES],
                          const std::uint8_t ephemeral_sk[hydro_kx_SECRETKEYBYTES]) {
    std::uint8_t ephemeral_pk[hydro_kx_PUBLICKEYBYTES];
    if (x25519_scalarmult_base(ephemeral_pk, ephemeral_sk) != 0) return -1;
    std::memcpy(packet1, ephemeral_pk, hydro_kx_N_PACKET1BYTES);

    kx_directional_keys keys;
    if (derive_directional_keys(keys, ephemeral_sk, peer_static_pk) != 0) return -1;
    std::memcpy(kp->rx, keys.key0, sizeof kp->rx);
    std::memcpy(kp->tx, keys.key1, sizeof kp->tx);
    secure_wipe(&keys, sizeof keys);
    return 0;
}

void kx_keygen_deterministic(hydro_kx_keypair* kp, const std::uint8_t source[hydro_kx_SEEDBYTES]) {
    random_buf_deterministic(kp->sk, sizeof kp->sk, source);
    if (x25519_scalarmult_base(kp->pk, kp->sk) != 0) std::abort();
}

}  // namespace hydro

extern "C" {

void hydro_kx_keygen(hydro_kx_keypair* static_kp) {
    hydro::random_buf(static_kp->sk, sizeof static_kp->sk);
    // The base point never gives the zero result; a failure here means a broken build.
    if (hydro::x25519_scalarmult_base(static_kp->pk, static_kp->sk) != 0) std::abort();
}

int hydro_kx_n_1(hydro_kx_session_keypair* kp, uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t psk[hydro_kx_PSKBYTES], const uint8_t peer_static_pk[hydro_kx_PUBLICKEYBYTES]) {
    (void)psk;
    std::uint8_t ephemeral_sk[hydro_kx_SECRETKEYBYTES];
    hydro::random_buf(ephemeral_sk, sizeof ephemeral_sk);
    const int result = hydro::kx_n_1_with_ephemeral(kp, packet1, peer_static_pk, ephemeral_sk);
    hydro::secure_wipe(ephemeral_sk, sizeof ephemeral_sk);
    return result;
}

int hydro_kx_n_2(hydro_kx_session_keypair* kp, const uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t psk[hydro_kx_PSKBYTES], const hydro_kx_keypair* static_kp) {
    (void)psk;
    hydro::kx_directional_keys keys;
    if (hydro::derive_directional_keys(keys, static_kp->sk, packet1) != 0) return -1;
    std::memcpy(kp->tx, keys.key0, sizeof kp->tx);
    std::memcpy(kp->rx, keys.key1, sizeof kp->rx);
    hydro::secure_wipe(&keys, sizeof keys);
    return 0;
}

}  // extern "C"
