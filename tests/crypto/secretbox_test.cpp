/*
 * Checks the secretbox calls against stored vectors and against boxes made on the spot. The public
 * calls are tested for opening known boxes, for rejecting damaged ones and for giving a new
 * ciphertext each time. Public encryption picks its own random IV, so its output cannot be
 * compared with a vector; tests that need exact bytes use the internal call with a given IV and
 * are built only when KELMOR_CRYPTO_INTERNALS is set. A box is 36 bytes longer than its message,
 * and message id, context and key must be the same on both sides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/hydrogen.h"
#include "tests/crypto/vectors.h"
#if KELMOR_CRYPTO_INTERNALS
#include "crypto/internal/secretbox.h"
#endif

namespace {

using crypto_test::bytes_of;
using crypto_test::context_of;
using crypto_test::hex_of;
using crypto_test::key_of;
using crypto_test::u64_of;
using crypto_test::vectors;

class SecretBox : public ::testing::Test {
protected:
    // Initialises the library before each test, since encryption draws random bytes.
    void SetUp() override { ASSERT_EQ(hydro_init(), 0); }
};

// Names the vector in failure output, because the loops run many vectors through the same
// assertions.
std::string describe(const Json::Value& v) {
    return "len " + std::to_string(v["message_len"].asUInt()) + " msg_id " + v["msg_id"].asString() + " ctx " +
           v["context"].asString() + " iv " + v["iv"].asString();
}

TEST_F(SecretBox, OpensEveryKnownCiphertext) {
    for (const auto& v : vectors()["secretbox"]) {
        SCOPED_TRACE(describe(v));
        const auto key = key_of(v["key"]);
        const auto ctx = context_of(v["context"]);
        const auto c = bytes_of(v["ciphertext"]);
        // One byte more than the message, so that data() has storage behind it even for an empty
        // message. The byte is removed before the comparison.
        std::vector<std::uint8_t> m(c.size() - hydro_secretbox_HEADERBYTES + 1);
        ASSERT_EQ(hydro_secretbox_decrypt(m.data(), c.data(), c.size(), u64_of(v["msg_id"]), ctx.data(), key.data()),
                  0);
        m.pop_back();
        EXPECT_EQ(hex_of(m), v["message"].asString());
    }
}

TEST_F(SecretBox, KnownFailuresOpenNothingAndLeaveNoPlaintext) {
    for (const auto& v : vectors()["secretbox_decrypt_failure"]) {
        SCOPED_TRACE(v["what"].asString());
        const auto key = key_of(v["key"]);
        const auto ctx = context_of(v["context"]);
        const auto c = bytes_of(v["ciphertext"]);
        // The 0xaa filling makes a wiped buffer distinguishable from an untouched one. With zeros
        // to begin with, the check below would pass even if decryption wrote nothing.
        std::vector<std::uint8_t> m(c.size() + 1, 0xaa);
        EXPECT_EQ(hydro_secretbox_decrypt(m.data(), c.data(), c.size(), u64_of(v["msg_id"]), ctx.data(), key.data()),
                  v["ret"].asInt());
        // A shorter input has no room for a message, and the subtraction would wrap to a huge
        // length. For such input only the return value is checked.
        if (c.size() >= hydro_secretbox_HEADERBYTES) {
            const std::size_t mlen = c.size() - hydro_secretbox_HEADERBYTES;
            EXPECT_EQ(std::vector<std::uint8_t>(m.begin(), m.begin() + mlen), std::vector<std::uint8_t>(mlen, 0));
        }
    }
}

// 17 message bytes go one past a 16-byte block, so full and partial blocks are both covered. The
// box has 17 + 36 = 53 bytes, which makes 424 altered copies, with header and message part treated
// alike.
TEST_F(SecretBox, EveryFlippedBitIsDetected) {
    std::uint8_t key[hydro_secretbox_KEYBYTES];
    for (std::size_t i = 0; i < sizeof key; ++i) key[i] = static_cast<std::uint8_t>(0x40 + i);
    const std::string message = "seventeen bytes!!";
    std::vector<std::uint8_t> c(message.size() + hydro_secretbox_HEADERBYTES);
    ASSERT_EQ(hydro_secretbox_encrypt(c.data(), message.data(), message.size(), 0, "Launcher", key), 0);

    std::vector<std::uint8_t> m(message.size());
    // The unaltered box has to open first; otherwise the rejections below would prove nothing.
    ASSERT_EQ(hydro_secretbox_decrypt(m.data(), c.data(), c.size(), 0, "Launcher", key), 0);
    EXPECT_EQ(std::string(m.begin(), m.end()), message);
    for (std::size_t byte = 0; byte < c.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            // A new copy for each bit, so exactly one bit differs from the valid box.
            auto tampered = c;
            tampered[byte] ^= static_cast<std::uint8_t>(1u << bit);
            EXPECT_EQ(hydro_secretbox_decrypt(m.data(), tampered.data(), tampered.size(), 0, "Launcher", key), -1)
                << "byte " << byte << " bit " << bit;
        }
    }
}

TEST_F(SecretBox, FreshIvsGiveDistinctCiphertextsThatOpen) {
    std::uint8_t key[hydro_secretbox_KEYBYTES] = {};
    // The lengths surround the 16-byte block size and include the empty message. Even there the
    // two boxes must differ, because the header depends on the random IV.
    for (std::size_t len : {0u, 1u, 15u, 16u, 17u, 64u, 1000u}) {
        std::vector<std::uint8_t> message(len);
        // The cast keeps the low byte, so values wrap: index 37 gives 259, stored as 3.
        for (std::size_t i = 0; i < len; ++i) message[i] = static_cast<std::uint8_t>(i * 7);
        std::vector<std::uint8_t> c1(len + hydro_secretbox_HEADERBYTES), c2(c1.size());
        // Key, id, context and message are equal in both calls, which leaves the IV as the only
        // source of a difference.
        ASSERT_EQ(hydro_secretbox_encrypt(c1.data(), message.data(), len, 3, "Launcher", key), 0);
        ASSERT_EQ(hydro_secretbox_encrypt(c2.data(), message.data(), len, 3, "Launcher", key), 0);
        EXPECT_NE(c1, c2) << len;
        std::vector<std::uint8_t> back(len + 1);
        ASSERT_EQ(hydro_secretbox_decrypt(back.data(), c1.data(), c1.size(), 3, "Launcher", key), 0) << len;
        back.pop_back();
        EXPECT_EQ(back, message) << len;
    }
}

#if KELMOR_CRYPTO_INTERNALS
TEST_F(SecretBox, ReproducesEveryKnownCiphertextFromItsIv) {
    for (const auto& v : vectors()["secretbox"]) {
        SCOPED_TRACE(describe(v));
        const auto key = key_of(v["key"]);
        const auto ctx = context_of(v["context"]);
        const auto iv = bytes_of(v["iv"]);
        const auto m = bytes_of(v["message"]);
        std::vector<std::uint8_t> c(m.size() + hydro_secretbox_HEADERBYTES);
        hydro::secretbox_encrypt_iv(c.data(), m.data(), m.size(), u64_of(v["msg_id"]), ctx.data(), key.data(),
                                    iv.data());
        EXPECT_EQ(hex_of(c), v["ciphertext"].asString());
        // The box starts with 20 bytes of siv, then 16 of mac, and the encrypted message begins at
        // byte 36. Comparing the parts separately shows which one is off.
        EXPECT_EQ(hex_of(c.data(), 20), v["siv"].asString());
        EXPECT_EQ(hex_of(c.data() + 20, 16), v["mac"].asString());

        // In place: the message starts where the ciphertext goes.
        std::vector<std::uint8_t> in_place(c.size());
        std::copy(m.begin(), m.end(), in_place.begin());
        hydro::secretbox_encrypt_iv(in_place.data(), in_place.data(), m.size(), u64_of(v["msg_id"]), ctx.data(),
                                    key.data(), iv.data());
        EXPECT_EQ(in_place, c);
    }
}

TEST_F(SecretBox, TraceOfBothSetUpPasses) {
    for (const auto& v : vectors()["secretbox_trace"]) {
        const auto key = key_of(v["key"]);
        const auto ctx = context_of(v["context"]);
        const auto iv = bytes_of(v["iv"]);
        const auto siv = bytes_of(v["siv"]);
        std::uint8_t state[hydro::gimli_BLOCKBYTES];
        // The first pass takes the IV and the second the siv, each with its own tag. The siv comes
        // from the vector, so the second check does not depend on a siv computed here, and the
        // same state buffer is passed on without clearing.
        hydro::secretbox_setup(state, hydro::gimli_TAG_KEY0, iv.data(), u64_of(v["msg_id"]), ctx.data(), key.data());
        EXPECT_EQ(hex_of(state, sizeof state), v["state_after_setup_pass1"].asString());
        hydro::secretbox_setup(state, hydro::gimli_TAG_KEY, siv.data(), u64_of(v["msg_id"]), ctx.data(), key.data());
        EXPECT_EQ(hex_of(state, sizeof state), v["state_after_setup_pass2"].asString());

        const auto m = bytes_of(v["message"]);
        std::vector<std::uint8_t> c(m.size() + hydro_secretbox_HEADERBYTES);
        // Runs the complete encryption on the same input. If the two states match and this does
        // not, the difference lies outside the set-up passes.
        hydro::secretbox_encrypt_iv(c.data(), m.data(), m.size(), u64_of(v["msg_id"]), ctx.data(), key.data(),
                                    iv.data());
        EXPECT_EQ(hex_of(c), v["ciphertext"].asString());
    }
}
#endif

}  // namespace
