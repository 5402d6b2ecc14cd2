#include "crypto/tools/field_opener.h"

#include <cstring>
#include <vector>

#include "crypto/internal/memory.h"

namespace sealed_log {
namespace {

constexpr std::string_view marker = "[DATA]";
constexpr char context[hydro_secretbox_CONTEXTBYTES] = {'L', 'a', 'u', 'n', 'c', 'h', 'e', 'r'};
constexpr std::uint64_t message_id = 0;
constexpr std::size_t packet_digits = 2 * hydro_kx_N_PACKET1BYTES;
constexpr std::string_view hex_digits = "0123456789abcdefABCDEF";

// Appends `message` with what a terminal would act on shown as \xNN escapes: every C0 control
// but tab and line feed, DEL, and the C1 controls in their UTF-8 form (U+0080 to U+009F). A sealed
// message may carry text from outside (a server's answer); printed raw, its escape sequences
// would reach the reader's terminal.
void append_shown(std::string& out, std::string_view message) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto escape = [&out](unsigned char byte) {
        out.append("\\x").push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0f]);
    };
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        const bool c1 = byte == 0xc2 && i + 1 < message.size() &&
                        static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(message[i + 1]) <= 0x9f;
        if (c1) {
            escape(byte);
            escape(static_cast<unsigned char>(message[++i]));
        } else if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
            escape(byte);
        } else {
            out.push_back(message[i]);
        }
    }
}

}  // namespace

FieldOpener::FieldOpener(const hydro_kx_keypair& reader) : reader_(reader) {}

FieldOpener::~FieldOpener() {
    hydro::secure_wipe(&reader_, sizeof reader_);
    hydro::secure_wipe(session_rx_, sizeof session_rx_);
}

FieldOpener::Result FieldOpener::open_line(std::string_view line) {
    // The field ends the line and its hex has no '[', so the last marker is the field's own
    // even when the clear-text head happens to contain the marker text.
    const std::size_t at = line.rfind(marker);
    if (at == std::string_view::npos) return {std::string(line), false, false};

    std::string_view hex = line.substr(at + marker.size());
    while (!hex.empty() && (hex.back() == '\r' || hex.back() == '\n')) hex.remove_suffix(1);
    // A field is hex digits up to the end of the line; a marker followed by anything else is a
    // plain message that mentions it ("[DATA] follows"), not a broken field.
    if (hex.empty() || hex.find_first_not_of(hex_digits) != std::string_view::npos)
        return {std::string(line), false, false};

    Result result;
    result.had_field = true;
    std::string message;
    const std::string failure = open_field(hex, message);
    result.line.assign(line.substr(0, at));
    if (failure.empty()) {
        result.opened = true;
        // Room for the longest form up front: a reallocation would leave the message behind in
        // freed memory, out of reach of the caller's wipe.
        result.line.reserve(result.line.size() + 4 * message.size());
        append_shown(result.line, message);
    } else {
        result.line.append(unopened_mark).append(failure).append("] ").append(line.substr(at));
    }
    hydro::secure_wipe(message.data(), message.size());
    return result;
}

std::string FieldOpener::open_field(std::string_view hex, std::string& message) {
    if (hex.size() < packet_digits + 2 * hydro_secretbox_HEADERBYTES) return "too short";
    if (hex.size() % 2 != 0) return "odd number of digits";

    std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
    if (hydro_hex2bin(packet, sizeof packet, hex.data(), packet_digits, nullptr, nullptr) !=
        static_cast<int>(sizeof packet))
        return "not hexadecimal";
    const std::string_view box_hex = hex.substr(packet_digits);
    std::vector<std::uint8_t> box(box_hex.size() / 2);
    if (hydro_hex2bin(box.data(), box.size(), box_hex.data(), box_hex.size(), nullptr, nullptr) !=
        static_cast<int>(box.size()))
        return "not hexadecimal";
    if (!session_key_for(packet)) return "invalid packet";

    message.assign(box.size() - hydro_secretbox_HEADERBYTES, '\0');
    if (hydro_secretbox_decrypt(message.data(), box.data(), box.size(), message_id, context, session_rx_) != 0) {
        message.clear();
        return "wrong key or altered field";
    }
    return {};
}

bool FieldOpener::session_key_for(const std::uint8_t packet[hydro_kx_N_PACKET1BYTES]) {
    // The packet is public, so a plain comparison is fine here.
    if (have_session_ && std::memcmp(packet, session_packet_, sizeof session_packet_) == 0) return true;
    hydro_kx_session_keypair keys;
    if (hydro_kx_n_2(&keys, packet, nullptr, &reader_) != 0) return false;
    std::memcpy(session_packet_, packet, sizeof session_packet_);
    std::memcpy(session_rx_, keys.rx, sizeof session_rx_);
    have_session_ = true;
    hydro::secure_wipe(&keys, sizeof keys);
    return true;
}

}  // namespace sealed_log
