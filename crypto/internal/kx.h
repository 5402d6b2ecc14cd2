// The steps of the N key exchange below the public functions, with the random ephemeral key
// passed in, so that a known exchange can be replayed exactly.
#pragma once

#include <cstdint>

#include "crypto/hydrogen.h"

namespace hydro {

// ck and k of the exchange, made from the X25519 result alone.
struct kx_chaining_keys {
    std::uint8_t ck[32];
    std::uint8_t k[32];
};

void kx_derive_chaining_keys(kx_chaining_keys& out, const std::uint8_t dh[32]);

// hydro_kx_n_1 with `ephemeral_sk` in place of the 32 random bytes it draws.
int kx_n_1_with_ephemeral(hydro_kx_session_keypair* kp, std::uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                          const std::uint8_t peer_static_pk[hydro_kx_PUBLICKEYBYTES],
                          const std::uint8_t ephemeral_sk[hydro_kx_SECRETKEYBYTES]);

// The key pair that hydro_kx_keygen would make if its random bytes came from `source`.
void kx_keygen_deterministic(hydro_kx_keypair* kp, const std::uint8_t source[hydro_kx_SEEDBYTES]);

}  // namespace hydro
