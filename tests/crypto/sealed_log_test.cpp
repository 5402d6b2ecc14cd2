// Whole sealed log fields: made by the sender's two calls, opened by the reader's two calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/hydrogen.h"
#include "tests/crypto/vectors.h"
#if KELMOR_CRYPTO_INTERNALS
#include "crypto/internal/kx.h"
#include "crypto/internal/secretbox.h"
#endif

namespace {

using crypto_test::bytes_of;
using crypto_test::hex_of;
using crypto_test::key_of;
using crypto_test::vectors;

// Its 6 characters are the offset at which the hex part of a field starts.
const std::string marker = "[DATA]";

std::string to_hex(const std::uint8_t* data, std::size_t len) {
    std::string out(2 * len + 1, '\0');
    hydro_bin2hex(out.data(), out.size(), data, len);
    out.pop_back();
    return out;
}

// The reader's side, step by step as a reader must do it; empty on failure.
bool open_field(const std::string& field, const hydro_kx_keypair& reader, std::string& message) {
    // The checks run from cheap to costly, and `message` is assigned only after the box has
    // opened. A failed call leaves the caller's string as it was, so the tests pass in a new one
    // each time.
    if (field.compare(0, marker.size(), marker) != 0) return false;
    const std::string x = field.substr(marker.size());
    // The minimum is 64 + 2 * 36 = 136 digits, a packet and a box around an empty message.
    // Checking it first keeps the unsigned subtractions below from wrapping.
    if (x.size() < 64 + 2 * hydro_secretbox_HEADERBYTES || x.size() % 2 != 0) return false;
    std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
    if (hydro_hex2bin(packet, sizeof packet, x.data(), 64, nullptr, nullptr) != 32) return false;
    hydro_kx_session_keypair kp;
    // Repeats the sender's exchange from the other end. The pre-shared key must be null on both
    // sides, or the session keys differ.
    if (hydro_kx_n_2(&kp, packet, nullptr, &reader) != 0) return false;
    std::vector<std::uint8_t> c((x.size() - 64) / 2);
    // The return value is the number of bytes decoded, so a character that is not hex shows up as
    // a smaller count or -1.
    if (hydro_hex2bin(c.data(), c.size(), x.data() + 64, x.size() - 64, nullptr, nullptr) !=
        static_cast<int>(c.size()))
        return false;
    // The extra byte gives an empty message a real buffer to point to. It is left out again when
    // the text is copied.
    std::vector<std::uint8_t> m(c.size() - hydro_secretbox_HEADERBYTES + 1);
    // The reader's rx equals the sender's tx. Using tx here would fail for each field the sender
    // made.
    if (hydro_secretbox_decrypt(m.data(), c.data(), c.size(), 0, "Launcher", kp.rx) != 0) return false;
    message.assign(m.begin(), m.end() - 1);
    return true;
}

// Both halves are filled because hydro_kx_n_2 takes the whole key pair, not the secret key alone.
hydro_kx_keypair reader_of(const Json::Value& v) {
    hydro_kx_keypair kp;
    const auto sk = key_of(v["reader_sk"]);
    const auto pk = key_of(v["reader_pk"]);
    std::memcpy(kp.sk, sk.data(), 32);
    std::memcpy(kp.pk, pk.data(), 32);
    return kp;
}

// The library must be initialised before its other calls. Doing it here lets each test run alone
// or in any order.
class SealedField : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(hydro_init(), 0); }
};

// The fields are stored vectors, so this catches a change of format or derivation that sealing and
// opening with the same code would hide.
TEST_F(SealedField, KnownFieldsOpenWithTheReadersKey) {
    const auto& v = vectors()["sealed_log"];
    const hydro_kx_keypair reader = reader_of(v);
    for (const auto& field : v["fields"]) {
        std::string message;
        ASSERT_TRUE(open_field(field["field"].asString(), reader, message)) << field["message_text"].asString();
        EXPECT_EQ(message, field["message_text"].asString());
    }
}

TEST_F(SealedField, UpperCaseHexStillOpens) {
    const auto& v = vectors()["sealed_log"];
    std::string field = v["fields"][1]["field"].asString();
    // Starts behind the marker, which is compared exactly. The cast to unsigned char matters
    // because toupper is undefined for negative values.
    for (std::size_t i = marker.size(); i < field.size(); ++i)
        field[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
    std::string message;
    ASSERT_TRUE(open_field(field, reader_of(v), message));
    EXPECT_EQ(message, v["fields"][1]["message_text"].asString());
}

// Each digit is replaced by a different valid one, '0' by '1' and others by '0', so the length and
// hex checks still pass. The failure may come from the exchange or from the box; the test accepts
// either.
TEST_F(SealedField, AnyChangedDigitInPacketOrBoxFailsToOpen) {
    const auto& v = vectors()["sealed_log"];
    const hydro_kx_keypair reader = reader_of(v);
    const std::string field = v["fields"][1]["field"].asString();
    for (std::size_t i = marker.size(); i < field.size(); ++i) {
        std::string tampered = field;
        tampered[i] = tampered[i] == '0' ? '1' : '0';
        std::string message;
        EXPECT_FALSE(open_field(tampered, reader, message)) << "digit " << i;
    }
}

#if KELMOR_CRYPTO_INTERNALS
// Sealing normally draws a random ephemeral key and IV. The internal calls take both from the
// vectors instead, which makes the output repeatable and lets whole fields be compared as text.
TEST_F(SealedField, SenderReproducesTheKnownFields) {
    const auto& v = vectors()["sealed_log"];
    const auto reader_pk = key_of(v["reader_pk"]);
    const auto eph_sk = key_of(v["eph_sk"]);
    hydro_kx_session_keypair sender;
    std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
    ASSERT_EQ(hydro::kx_n_1_with_ephemeral(&sender, packet, reader_pk.data(), eph_sk.data()), 0);
    // Packet and key are compared before the fields, so a failure shows whether the exchange or
    // the box went astray.
    EXPECT_EQ(hex_of(packet, sizeof packet), v["packet"].asString());
    EXPECT_EQ(hex_of(sender.tx, 32), v["sender_tx"].asString());

    for (const auto& field : v["fields"]) {
        const std::string text = field["message_text"].asString();
        const auto iv = bytes_of(field["iv"]);
        std::vector<std::uint8_t> c(text.size() + hydro_secretbox_HEADERBYTES);
        hydro::secretbox_encrypt_iv(c.data(), text.data(), text.size(), 0, "Launcher", sender.tx, iv.data());
        EXPECT_EQ(marker + to_hex(packet, sizeof packet) + to_hex(c.data(), c.size()), field["field"].asString());
    }
}
#endif

// One exchange serves several messages, as in a log run, and then a reply with the opposite keys.
TEST_F(SealedField, FreshKeyPairSealsAndOpensInBothDirections) {
    hydro_kx_keypair reader;
    hydro_kx_keygen(&reader);
    hydro_kx_session_keypair sender;
    std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
    ASSERT_EQ(hydro_kx_n_1(&sender, packet, nullptr, reader.pk), 0);

    const std::string messages[] = {"", "one line", "two\nlines \xc3\xa4\n"};
    std::string first_70;
    for (const std::string& text : messages) {
        std::vector<std::uint8_t> c(text.size() + hydro_secretbox_HEADERBYTES);
        ASSERT_EQ(hydro_secretbox_encrypt(c.data(), text.data(), text.size(), 0, "Launcher", sender.tx), 0);
        const std::string field = marker + to_hex(packet, sizeof packet) + to_hex(c.data(), c.size());
        // 142 is 6 for the marker, 64 for the packet and 72 for the box header. "one line" has 8
        // characters and gives 158.
        EXPECT_EQ(field.size(), 142 + 2 * text.size());
        // Marker and packet fill the first 70 characters. They are taken from the first field and
        // must be the same in the others, because the packet belongs to the exchange and not to
        // the message.
        if (first_70.empty()) first_70 = field.substr(0, 70);
        EXPECT_EQ(field.substr(0, 70), first_70);
        std::string opened;
        ASSERT_TRUE(open_field(field, reader, opened));
        EXPECT_EQ(opened, text);
    }

    // The reverse direction: what the reader seals with its transmit key, the sender opens.
    hydro_kx_session_keypair receiver;
    // The receiver's keys come from the same packet, so its tx matches the sender's rx and no
    // second exchange is needed.
    ASSERT_EQ(hydro_kx_n_2(&receiver, packet, nullptr, &reader), 0);
    const std::string reply = "reply";
    std::vector<std::uint8_t> c(reply.size() + hydro_secretbox_HEADERBYTES);
    ASSERT_EQ(hydro_secretbox_encrypt(c.data(), reply.data(), reply.size(), 0, "Launcher", receiver.tx), 0);
    std::vector<std::uint8_t> back(reply.size());
    ASSERT_EQ(hydro_secretbox_decrypt(back.data(), c.data(), c.size(), 0, "Launcher", sender.rx), 0);
    EXPECT_EQ(std::string(back.begin(), back.end()), reply);
}

}  // namespace
