/*
 * Reports libsodium's readiness as 0 or -1 to C callers.
 */
#include "crypto/hydrogen.h"
#include "crypto/internal/random.h"

extern "C" int hydro_init(void) {
    return hydro::ensure_sodium_ready() ? 0 : -1;
}
