/*
 * The part of libhydrogen that seals log fields for a single reader: the one-way "N" key
 * exchange, the secret box and hex conversion. Names, sizes and signatures are those of
 * libhydrogen in the version whose N exchange sends a 32-byte first packet (the sender's
 * ephemeral public key alone), so fields written here open with that library and the other
 * way round. Usable from C and C++.
 *
 * Callers may rely on: 0 for success and -1 for failure wherever an int is returned;
 * hydro_bin2hex writing lower-case digits and a NUL; session keys that are untouched when an
 * exchange fails. hydro_init should run once before the other functions (it is cheap to
 * call again).
 */
#ifndef KELMOR_CRYPTO_HYDROGEN_H
#define KELMOR_CRYPTO_HYDROGEN_H

#if defined(KELMOR_SYSTEM_HYDROGEN)
#include <hydrogen.h>
#else

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define hydro_warn_unused_result __attribute__((warn_unused_result))
#else
#define hydro_warn_unused_result
#endif

int hydro_init(void);

/* Hex coding */

char *hydro_bin2hex(char *hex, size_t hex_maxlen, const uint8_t *bin, size_t bin_len);

int hydro_hex2bin(uint8_t *bin, size_t bin_maxlen, const char *hex, size_t hex_len,
                  const char *ignore, const char **hex_end_p);

/* Key exchange */

#define hydro_kx_SESSIONKEYBYTES 32
#define hydro_kx_PUBLICKEYBYTES 32
#define hydro_kx_SECRETKEYBYTES 32
#define hydro_kx_PSKBYTES 32
#define hydro_kx_SEEDBYTES 32

typedef struct hydro_kx_keypair {
    uint8_t pk[hydro_kx_PUBLICKEYBYTES];
    uint8_t sk[hydro_kx_SECRETKEYBYTES];
} hydro_kx_keypair;

typedef struct hydro_kx_session_keypair {
    uint8_t rx[hydro_kx_SESSIONKEYBYTES];
    uint8_t tx[hydro_kx_SESSIONKEYBYTES];
} hydro_kx_session_keypair;

void hydro_kx_keygen(hydro_kx_keypair *static_kp);

#define hydro_kx_N_PACKET1BYTES 32

int hydro_kx_n_1(hydro_kx_session_keypair *kp, uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t psk[hydro_kx_PSKBYTES],
                 const uint8_t peer_static_pk[hydro_kx_PUBLICKEYBYTES]);

int hydro_kx_n_2(hydro_kx_session_keypair *kp, const uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t psk[hydro_kx_PSKBYTES], const hydro_kx_keypair *static_kp);

/* Secret box */

#define hydro_secretbox_CONTEXTBYTES 8
#define hydro_secretbox_HEADERBYTES (20 + 16)
#define hydro_secretbox_KEYBYTES 32

int hydro_secretbox_encrypt(uint8_t *c, const void *m_, size_t mlen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES]);

int hydro_secretbox_decrypt(void *m_, const uint8_t *c, size_t clen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES])
    hydro_warn_unused_result;

#ifdef __cplusplus
}
#endif

#endif /* KELMOR_SYSTEM_HYDROGEN */
#endif /* KELMOR_CRYPTO_HYDROGEN_H */
