#pragma once
// Internal to the log library: seals the message part of hidden lines for the single holder of
// the reader's secret key.
//
// The key exchange runs once, at the first hidden line, against the reader's public key (64 hex
// digits); its first packet and session keys then serve every later line. A field is
// "[DATA]" + hex(packet) + hex(secret box of the message, id 0, context "Launcher"). When the key
// does not decode or the exchange fails, the field is "[DATA SAVE FAILED]" (the message never
// appears in clear) and the exchange is tried again at the next hidden line. Safe to call from
// any thread.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace logging::detail {

class Sealer {
public:
    explicit Sealer(std::string readerPublicKeyHex);
    ~Sealer();
    Sealer(const Sealer&) = delete;
    Sealer& operator=(const Sealer&) = delete;

    std::string seal(std::string_view message);

    // Starts a new session against another reader key.
    void setReaderPublicKey(std::string readerPublicKeyHex);

private:
    bool startSession();

    std::mutex mutex_;
    std::string readerPublicKeyHex_;
    bool initialized_ = false;
    std::array<std::uint8_t, 32> receiveKey_{};
    std::array<std::uint8_t, 32> transmitKey_{};
    std::array<std::uint8_t, 32> header_{};
};

}  // namespace logging::detail
