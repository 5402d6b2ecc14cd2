// The secret box below the public functions: the shared set-up of its sponge and encryption
// with a given IV, so that known ciphertexts can be reproduced exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/hydrogen.h"
#include "crypto/internal/gimli.h"

namespace hydro {

inline constexpr std::size_t secretbox_IVBYTES = 20;
inline constexpr std::size_t secretbox_SIVBYTES = 20;
inline constexpr std::size_t secretbox_MACBYTES = 16;

// The sponge state after absorbing header, key, nonce and message id.
void secretbox_setup(std::uint8_t state[gimli_BLOCKBYTES], std::uint8_t key_tag,
                     const std::uint8_t nonce[secretbox_IVBYTES], std::uint64_t msg_id,
                     const char ctx[hydro_secretbox_CONTEXTBYTES],
                     const std::uint8_t key[hydro_secretbox_KEYBYTES]);

// hydro_secretbox_encrypt with `iv` in place of the 20 random bytes it draws. `c` receives
// mlen + 36 bytes and may overlap `m`.
void secretbox_encrypt_iv(std::uint8_t* c, const void* m, std::size_t mlen, std::uint64_t msg_id,
                          const char ctx[hydro_secretbox_CONTEXTBYTES],
                          const std::uint8_t key[hydro_secretbox_KEYBYTES],
                          const std::uint8_t iv[secretbox_IVBYTES]);

}  // namespace hydro
