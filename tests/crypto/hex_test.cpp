/*
 * Checks the conversions between bytes and hexadecimal text, in both directions, against known
 * answers and hand-made edge cases. The decoder is called with and without an end pointer, because
 * the two forms differ in what they accept and in the errno they leave. Guard bytes just past the
 * stated capacity reveal a write beyond it. The round trip covers all 256 byte values, and a death
 * test covers an output buffer that is one byte short.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/hydrogen.h"
#include "tests/crypto/vectors.h"

namespace {

using crypto_test::bytes_of;
using crypto_test::hex_of;
using crypto_test::vectors;

TEST(Hex2Bin, MatchesEveryKnownAnswerWithAndWithoutEndPointer) {
    for (const auto& v : vectors()["hex2bin"]) {
        const auto text_bytes = bytes_of(v["hex_text_bytes"]);
        const std::string text(text_bytes.begin(), text_bytes.end());
        const std::size_t maxlen = v["bin_maxlen"].asUInt();
        ASSERT_EQ(text.size(), v["hex_len"].asUInt());
        const std::string ignore = v["ignore"].isNull() ? "" : v["ignore"].asString();
        // A null ignore list and an empty one are kept apart. The pointer refers to the string
        // above, which must live as long as both calls.
        const char* ignore_p = v["ignore"].isNull() ? nullptr : ignore.c_str();
        SCOPED_TRACE("input \"" + v["hex_text"].asString() + "\" maxlen " + std::to_string(maxlen) +
                     (ignore_p ? " ignore \"" + ignore + "\"" : ""));

        // The extra byte is never offered to the decoder, so it must keep its 0xee.
        std::vector<std::uint8_t> bin(maxlen + 1, 0xee);
        const int ret = hydro_hex2bin(bin.data(), maxlen, text.data(), text.size(), ignore_p, nullptr);
        EXPECT_EQ(ret, v["ret"].asInt());
        // A result of -1 turned into a size would become a huge length.
        if (ret >= 0) {
            EXPECT_EQ(hex_of(bin.data(), static_cast<std::size_t>(ret)), v["bin"].asString());
        }
        EXPECT_EQ(bin[maxlen], 0xee) << "wrote past bin_maxlen";

        const char* end = nullptr;
        const int ret_end = hydro_hex2bin(bin.data(), maxlen, text.data(), text.size(), ignore_p, &end);
        EXPECT_EQ(ret_end, v["ret_with_end_pointer"].asInt());
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end - text.data(), v["end_offset"].asInt());
    }
}

TEST(Hex2Bin, RejectsMalformedInputInTheReaderForm) {
    struct Case {
        // A std::string with an explicit length keeps the embedded NUL. That case splits its
        // literal after \0, since "\034" would be read as one octal escape.
        std::string text;
        std::size_t maxlen;
        int expected_errno;
    };
    const Case cases[] = {
        {"abc", 8, EINVAL},           // odd length
        {"0x12", 8, EINVAL},          // prefix
        {"12 34", 8, EINVAL},         // blank inside
        {"1234\n", 8, EINVAL},        // line end left on
        {std::string("12\0" "34", 5), 8, EINVAL},  // embedded NUL
        {"12g4", 8, EINVAL},          // not a digit
        {"123456", 2, EINVAL},        // more bytes than fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint8_t bin[8];
        // Successful calls need not reset errno, and a value left by the previous case could pass
        // for this one's.
        errno = 0;
        EXPECT_EQ(hydro_hex2bin(bin, c.maxlen, c.text.data(), c.text.size(), nullptr, nullptr), -1);
        EXPECT_EQ(errno, c.expected_errno);
    }
    // With an end pointer an overflow is reported as such.
    std::uint8_t bin[2];
    const char* end = nullptr;
    errno = 0;
    // Six digits make three bytes for a room of two; without the end pointer the same kind of
    // overflow gives EINVAL.
    EXPECT_EQ(hydro_hex2bin(bin, sizeof bin, "123456", 6, nullptr, &end), -1);
    EXPECT_EQ(errno, ERANGE);
}

TEST(Hex2Bin, AcceptsEveryByteValueInBothCases) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    // 256 bytes give 512 digits and a NUL, 513 in all; pop_back then removes the NUL from the
    // text.
    std::string lower(2 * all.size() + 1, '\0');
    hydro_bin2hex(lower.data(), lower.size(), all.data(), all.size());
    lower.pop_back();
    std::string upper = lower;
    // toupper is undefined for negative values other than EOF, hence the cast from a possibly
    // signed char.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const std::string& text : {lower, upper}) {
        std::vector<std::uint8_t> back(all.size());
        ASSERT_EQ(hydro_hex2bin(back.data(), back.size(), text.data(), text.size(), nullptr, nullptr), 256);
        EXPECT_EQ(back, all);
    }
}

TEST(Bin2Hex, WritesLowerCaseDigitsAndOneNul) {
    for (const auto& v : vectors()["bin2hex"]) {
        const auto bin = bytes_of(v["bin"]);
        // For n bytes the call is told 2n + 1: the digits fill 0 to 2n - 1, the NUL sits at 2n,
        // and the x at 2n + 1 must stay.
        std::string out(2 * bin.size() + 4, 'x');
        EXPECT_EQ(hydro_bin2hex(out.data(), 2 * bin.size() + 1, bin.data(), bin.size()), out.data());
        EXPECT_EQ(std::string(out.c_str()), v["hex"].asString());
        EXPECT_EQ(out[2 * bin.size() + 1], 'x') << "wrote past the NUL";
    }
}

TEST(Bin2HexDeathTest, AbortsWhenTheBufferHasNoRoomForTheNul) {
    // Four bytes need eight digits and a NUL, nine in all, and the buffer has eight.
    const std::uint8_t bin[4] = {1, 2, 3, 4};
    char out[8];
    EXPECT_DEATH(hydro_bin2hex(out, sizeof out, bin, sizeof bin), "");
}

}  // namespace
