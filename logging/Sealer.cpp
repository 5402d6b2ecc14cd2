/*
 * Encrypts messages into hex text fields under session keys agreed with the reader's public key.
 * seal() takes the lock, runs startSession() if no session stands, and encrypts with the transmit
 * key. setReaderPublicKey() drops the session, so the next seal() makes another. startSession()
 * takes no lock itself and relies on seal() holding it.
 */
#include "logging/Sealer.h"

#include <cstring>
#include <vector>

#include "crypto/hydrogen.h"

namespace logging::detail {
namespace {

// The reader must pass the same context and id to decrypt, so changing either breaks existing
// readers.
constexpr char sealingContext[hydro_secretbox_CONTEXTBYTES + 1] = "Launcher";
constexpr std::uint64_t messageId = 0;
constexpr std::string_view failedField = "[DATA SAVE FAILED]";

static_assert(hydro_kx_N_PACKET1BYTES == 32 && hydro_kx_SESSIONKEYBYTES == 32,
              "the sealed field format fixes a 32-byte packet and 32-byte session keys");

std::string toHex(const std::uint8_t* bytes, std::size_t size) {
    // hydro_bin2hex also writes a NUL, so 32 bytes need 65 characters, cut back to 64 afterwards.
    std::string hex(2 * size + 1, '\0');
    hydro_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.resize(2 * size);
    return hex;
}

// Keys are secrets: overwrite them in a way the optimiser may not drop.
template <std::size_t N>
void wipe(std::array<std::uint8_t, N>& bytes) {
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < N; ++i) p[i] = 0;
}

}  // namespace

Sealer::Sealer(std::string readerPublicKeyHex) : readerPublicKeyHex_(std::move(readerPublicKeyHex)) {}

Sealer::~Sealer() {
    wipe(receiveKey_);
    wipe(transmitKey_);
}

void Sealer::setReaderPublicKey(std::string readerPublicKeyHex) {
    std::lock_guard lock(mutex_);
    readerPublicKeyHex_ = std::move(readerPublicKeyHex);
    // Reset under the lock that seal() takes, so a field never joins the packet of one session to
    // a box of another.
    initialized_ = false;
    wipe(receiveKey_);
    wipe(transmitKey_);
    header_.fill(0);
}

bool Sealer::startSession() {
    if (hydro_init() != 0) return false;
    std::uint8_t readerKey[hydro_kx_PUBLICKEYBYTES];
    const int decoded = hydro_hex2bin(readerKey, sizeof readerKey, readerPublicKeyHex_.data(),
                                      readerPublicKeyHex_.size(), nullptr, nullptr);
    // The count must match exactly: 62 digits decode to 31 bytes and end the attempt before any
    // exchange.
    if (decoded != static_cast<int>(sizeof readerKey)) return false;

    hydro_kx_session_keypair session;
    if (hydro_kx_n_1(&session, header_.data(), nullptr, readerKey) != 0) return false;
    std::memcpy(receiveKey_.data(), session.rx, receiveKey_.size());
    std::memcpy(transmitKey_.data(), session.tx, transmitKey_.size());
    // wipe() takes only a std::array, so the struct is cleared here, once both keys are copied
    // out.
    volatile std::uint8_t* p = reinterpret_cast<volatile std::uint8_t*>(&session);
    for (std::size_t i = 0; i < sizeof session; ++i) p[i] = 0;
    return true;
}

std::string Sealer::seal(std::string_view message) {
    std::lock_guard lock(mutex_);
    if (!initialized_) {
        initialized_ = startSession();
        if (!initialized_) return std::string(failedField);
    }
    std::vector<std::uint8_t> box(message.size() + hydro_secretbox_HEADERBYTES);
    hydro_secretbox_encrypt(box.data(), message.data(), message.size(), messageId, sealingContext,
                            transmitKey_.data());
    std::string field = "[DATA]";
    field += toHex(header_.data(), header_.size());
    field += toHex(box.data(), box.size());
    return field;
}

}  // namespace logging::detail
