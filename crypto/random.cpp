#include "crypto/internal/random.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "crypto/internal/gimli.h"
#include "crypto/internal/memory.h"

namespace hydro {

bool ensure_sodium_ready() {
    // sodium_init is thread-safe but takes a lock; the local static makes later calls free.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void random_buf(void* out, std::size_t len) {
    // Keys drawn from an uninitialised generator would not be secret: better to stop.
    if (!ensure_sodium_ready()) std::abort();
    randombytes_buf(out, len);
}

void random_buf_deterministic(void* out, std::size_t len, const std::uint8_t source[random_SEEDBYTES]) {
    std::uint8_t state[gimli_BLOCKBYTES] = {};
    state[0] = 7;
    std::memcpy(state + 1, "drbg256", 7);
    store_le64(state + 8, static_cast<std::uint64_t>(len));
    gimli_permute_tagged(state, gimli_TAG_HEADER);
    gimli_xor_into_rate(state, source, gimli_RATE);
    gimli_permute_tagged(state, gimli_TAG_PAYLOAD);
    gimli_xor_into_rate(state, source + gimli_RATE, gimli_RATE);
    gimli_permute_tagged(state, gimli_TAG_PAYLOAD);

    auto* bytes = static_cast<std::uint8_t*>(out);
    for (std::size_t done = 0; done < len; done += gimli_RATE) {
        gimli_permute_tagged(state, 0);
        const std::size_t chunk = len - done < gimli_RATE ? len - done : gimli_RATE;
        std::memcpy(bytes + done, state, chunk);
    }
    secure_wipe(state, sizeof state);
}

}  // namespace hydro
