// Opens the sealed "[DATA]" field at the end of a log line for the holder of the reader's
// secret key. A field is the last marker "[DATA]" of the line followed by hexadecimal digits up
// to the line end. A line keeps its clear-text head; an opened field is replaced by its
// message, a field that does not open is kept as it stands behind a mark saying why. Lines
// without a field come back unchanged: "[DATA] is sealed" and "[DATA SAVE FAILED]" are text.
// In an opened message, control characters other than tab and line feed (also DEL and the
// UTF-8 C1 controls) are shown as \xNN, so that a sealed message cannot send escape sequences
// to the reader's terminal: "\x1b[2J" comes out as the eight characters \x1b[2J.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/hydrogen.h"

namespace sealed_log {

// Put in front of a field that does not open: "[UNOPENED: <reason>] ".
inline constexpr std::string_view unopened_mark = "[UNOPENED: ";

class FieldOpener {
public:
    explicit FieldOpener(const hydro_kx_keypair& reader);
    ~FieldOpener();
    FieldOpener(const FieldOpener&) = delete;
    FieldOpener& operator=(const FieldOpener&) = delete;

    struct Result {
        std::string line;
        bool had_field = false;
        bool opened = false;
    };

    // `line` without its line end (a trailing CR is tolerated).
    Result open_line(std::string_view line);

private:
    // Empty on success, else why the field does not open.
    std::string open_field(std::string_view hex, std::string& message);
    bool session_key_for(const std::uint8_t packet[hydro_kx_N_PACKET1BYTES]);

    hydro_kx_keypair reader_;
    // Every field of one run carries the same packet, so its key is derived once.
    bool have_session_ = false;
    std::uint8_t session_packet_[hydro_kx_N_PACKET1BYTES];
    std::uint8_t session_rx_[hydro_kx_SESSIONKEYBYTES];
};

}  // namespace sealed_log
