// The keyed Gimli hash ("kmac") with its 8-byte context, and key derivation, which is the
// same hash set up with a 64-bit subkey id ("tmac"). Both give outputs of 16..65535 bytes;
// the output length is hashed in, so outputs of different lengths are unrelated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/internal/gimli.h"

namespace hydro {

inline constexpr std::size_t hash_BYTES_MIN = 16;
inline constexpr std::size_t hash_BYTES_MAX = 65535;
inline constexpr std::size_t hash_CONTEXTBYTES = 8;
inline constexpr std::size_t hash_KEYBYTES = 32;
inline constexpr std::size_t kdf_KEYBYTES = 32;

struct hash_state {
    std::uint8_t state[gimli_BLOCKBYTES];
    std::uint8_t offset;  // next rate byte to absorb into, 0..15
};

// `key` is NULL or hash_KEYBYTES long; NULL and an all-zero key give different hashes.
void hash_init(hash_state& st, const char ctx[hash_CONTEXTBYTES], const std::uint8_t* key);

// The key-derivation set-up: like hash_init, with "tmac" and the tweak absorbed as well.
void hash_init_tweaked(hash_state& st, const char ctx[hash_CONTEXTBYTES], const std::uint8_t* key,
                       std::uint64_t tweak);

void hash_update(hash_state& st, const void* data, std::size_t len);

// -1 (state untouched, nothing written) when out_len is outside [16, 65535]; the state is
// wiped after a successful call.
int hash_final(hash_state& st, std::uint8_t* out, std::size_t out_len);

int hash_hash(std::uint8_t* out, std::size_t out_len, const void* in, std::size_t in_len,
              const char ctx[hash_CONTEXTBYTES], const std::uint8_t* key);

// -1 when subkey_len is outside [16, 65535].
int kdf_derive_from_key(std::uint8_t* subkey, std::size_t subkey_len, std::uint64_t subkey_id,
                        const char ctx[hash_CONTEXTBYTES], const std::uint8_t key[kdf_KEYBYTES]);

}  // namespace hydro
