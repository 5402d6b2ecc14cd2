// Hidden lines: sealed for a reader key pair the test makes, opened the way the reader does.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LineCapture.h"
#include "crypto/hydrogen.h"
#include "logging/Log.h"
#include "logging/ReaderKey.h"

namespace {

using logging::Severity;

// Each test writes log lines through hide(), reads them back with lines() and, where sealing
// should work, opens the hex field after the marker with the private half of the reader pair.
// SetUp makes that pair and installs its public half as the override, so it has to run before a
// line is hidden. A line is written when its LogStream is destroyed, which is why streams live in
// inner scopes or as temporaries before lines() is called.
constexpr std::string_view marker = "[DATA]";

// hydro_bin2hex also writes a terminating NUL, so the buffer has one character more than the
// digits and the resize cuts it off again.
std::string hex(const std::uint8_t* bytes, std::size_t size) {
    std::string text(2 * size + 1, '\0');
    hydro_bin2hex(text.data(), text.size(), bytes, size);
    text.resize(2 * size);
    return text;
}

class Sealing : public LineCapture {
protected:
    void SetUp() override {
        LineCapture::SetUp();
        // The library must be initialised before hydro_kx_keygen draws random bytes.
        ASSERT_EQ(hydro_init(), 0);
        hydro_kx_keygen(&reader_);
        logging::overrideReaderPublicKey(hex(reader_.pk, sizeof reader_.pk));
    }
    void TearDown() override { logging::overrideReaderPublicKey(""); }

    // The sealed field of a written line, split at the marker; the head must stay in clear.
    static std::string fieldOf(const std::string& line, const std::string& expectedHead) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(line.rfind(expectedHead, 0), 0u) << line;
        return line.substr(expectedHead.size());
    }

    // Opens a field as the reader does; empty when it does not open.
    std::optional<std::string> open(const std::string& field) const {
        if (field.rfind(marker, 0) != 0) return std::nullopt;
        const std::string digits = field.substr(marker.size());
        // The shortest field holds 64 digits of packet (32 bytes) and 72 of secretbox header (36
        // bytes), which is an empty message. The check also keeps both size subtractions below
        // from wrapping round.
        if (digits.size() < 64 + 72 || digits.size() % 2 != 0) return std::nullopt;
        std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
        if (hydro_hex2bin(packet, sizeof packet, digits.data(), 64, nullptr, nullptr) != 32) return std::nullopt;
        hydro_kx_session_keypair session;
        // The N exchange needs only this one packet and the reader's static pair. The rx key it
        // derives equals the sender's tx key.
        if (hydro_kx_n_2(&session, packet, nullptr, &reader_) != 0) return std::nullopt;
        std::vector<std::uint8_t> box((digits.size() - 64) / 2);
        if (hydro_hex2bin(box.data(), box.size(), digits.data() + 64, digits.size() - 64, nullptr, nullptr) !=
            static_cast<int>(box.size()))
            return std::nullopt;
        std::string message(box.size() - hydro_secretbox_HEADERBYTES, '\0');
        // Message id 0 and the eight-byte context must equal those used for sealing, or
        // authentication fails even with the right key.
        if (hydro_secretbox_decrypt(message.data(), box.data(), box.size(), 0, "Launcher", session.rx) != 0)
            return std::nullopt;
        return message;
    }

    hydro_kx_keypair reader_{};
};

TEST_F(Sealing, HiddenMessagesOpenForTheReaderAndFollowTheLengthRule) {
    const std::vector<std::string> messages = {"", "x", "token=abc123", "multi\nline \xc3\xa9t\xc3\xa9"};
    std::vector<std::string> heads;
    for (const std::string& message : messages) {
        logging::LogStream line = logging::log(Severity::Info, "/p/Auth.cpp", 12);
        // The prefix is taken while the stream is alive, because the destructor at the end of the
        // iteration writes the line.
        heads.push_back(line.prefix());
        line.hide() << message;
    }
    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const std::string field = fieldOf(written[i], heads[i]);
        // Each message byte costs two digits: "x" gives 6 + 64 + 2 + 72 = 144 characters, and the
        // empty message 142.
        EXPECT_EQ(field.size(), marker.size() + 64 + 2 * messages[i].size() + 72) << i;
        EXPECT_EQ(field.find_first_not_of("0123456789abcdef", marker.size()), std::string::npos) << field;
        EXPECT_EQ(open(field), messages[i]) << i;
    }
}

TEST_F(Sealing, HideWorksBeforeOrAfterTheMessageIsStreamed) {
    logging::LogStream early = logging::log(Severity::Warning, "a.cpp", 1);
    const std::string head = early.prefix();
    early.hide() << "before";
    { logging::LogStream done = std::move(early); }
    {
        logging::LogStream late = logging::log(Severity::Warning, "a.cpp", 1);
        late << "after";
        late.hide();
    }
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(open(fieldOf(lines()[0], head)), "before");
    // No prefix was kept for the second line, so its field is found by the marker.
    const std::string second = lines()[1];
    EXPECT_EQ(open(second.substr(second.find(marker))), "after");
}

TEST_F(Sealing, OneRunSharesThePacketWithFreshCiphertexts) {
    for (int i = 0; i < 2; ++i) logging::log(Severity::Info, "a.cpp", 1).hide() << "same text";
    ASSERT_EQ(lines().size(), 2u);
    const std::string first = lines()[0].substr(lines()[0].find(marker) + marker.size());
    const std::string second = lines()[1].substr(lines()[1].find(marker) + marker.size());
    // The first 64 digits are the key exchange packet, the same for both lines. The rest differs
    // even for equal text because secretbox encryption draws a random IV each time.
    EXPECT_EQ(first.substr(0, 64), second.substr(0, 64));
    EXPECT_NE(first.substr(64), second.substr(64));
}

TEST_F(Sealing, KeysThatCannotSealGiveTheFailureFieldAndAreRetried) {
    const std::string smallOrder(64, '0');  // the all-zero point: the exchange fails
    const std::string valid = hex(reader_.pk, sizeof reader_.pk);
    std::string notHex = valid;
    notHex[0] = 'z';
    std::string spaced = valid;
    spaced[0] = ' ';
    // The two altered keys keep the full 64 characters, so only the bad character can reject them.
    // The next two are all hex but 62 and 66 digits long, so only their length can.
    const std::vector<std::string> unusable = {"", notHex, spaced, valid.substr(2), valid + "00", smallOrder};
    for (const std::string& key : unusable) {
        logging::overrideReaderPublicKey(key);
        logging::LogStream line = logging::log(Severity::Error, "k.cpp", 5);
        const std::string head = line.prefix();
        line.hide() << "password hunter2";
        { logging::LogStream done = std::move(line); }
        ASSERT_FALSE(lines().empty());
        EXPECT_EQ(lines().back(), head + "[DATA SAVE FAILED]") << key;
    }

    logging::overrideReaderPublicKey(smallOrder);
    logging::log(Severity::Error, "k.cpp", 5).hide() << "first";
    // The session was never made: a usable key now succeeds at the next hidden line.
    logging::overrideReaderPublicKey(valid);
    logging::log(Severity::Error, "k.cpp", 5).hide() << "second";
    const std::string last = lines().back();
    EXPECT_EQ(open(last.substr(last.find(marker))), "second");
}

TEST_F(Sealing, UpperCaseKeyDigitsDecode) {
    std::string key = hex(reader_.pk, sizeof reader_.pk);
    // std::toupper is undefined for negative values other than EOF, hence the cast through
    // unsigned char.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    logging::overrideReaderPublicKey(key);
    logging::log(Severity::Info, "a.cpp", 1).hide() << "upper";
    const std::string line = lines().back();
    EXPECT_EQ(open(line.substr(line.find(marker))), "upper");
}

TEST_F(Sealing, ThreadsSealingTheirFirstLinesAtOnceShareOneSession) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i) logging::log(Severity::Info, "t.cpp", 1).hide() << "thread " << t;
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> packets;
    for (const std::string& line : lines()) {
        const std::string field = line.substr(line.find(marker));
        // The set keeps one copy of each distinct packet, so a second session made by a racing
        // thread would raise its size above 1. Eight threads with 20 lines each give the 160 lines
        // expected below.
        packets.insert(field.substr(marker.size(), 64));
        EXPECT_TRUE(open(field).has_value());
    }
    EXPECT_EQ(lines().size(), 160u);
    EXPECT_EQ(packets.size(), 1u);
}

}  // namespace
