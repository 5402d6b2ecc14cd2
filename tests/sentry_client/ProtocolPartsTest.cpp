// The pieces of the store protocol that need no network: addresses, the authentication header,
// the rate-limit back-off and how "retry-after" is read, event culprit and message, the blacklist.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/src/utils/SentryBackoff.h"
#include "common/src/utils/SentryBlacklist.h"
#include "common/src/utils/SentryConfiguration.h"
#include "common/src/utils/SentryEventText.h"
#include "common/src/utils/SentryProtocol.h"

namespace sentry::details {
namespace {

TEST(SentryConfiguration, AddressesAndEnabledOnlyWithEveryPart) {
    // The store address is built from protocol, host and project; the key is not part of it and
    // travels in the authentication header.
    const Configuration full("https", "0123456789abcdef0123456789abcdef", "errors.example.test", "42");
    EXPECT_EQ(full.baseUrl, "https://errors.example.test");
    EXPECT_EQ(full.storeUrl, "https://errors.example.test/api/42/store/");
    EXPECT_TRUE(full.enabled);

    const char* parts[4] = {"https", "key", "host", "42"};
    // Leaves out one part per turn, so every one of the four is shown to be required on its own.
    for (int empty = 0; empty < 4; ++empty) {
        std::string value[4];
        for (int i = 0; i < 4; ++i) value[i] = i == empty ? "" : parts[i];
        EXPECT_FALSE(Configuration(value[0], value[1], value[2], value[3]).enabled) << "part " << empty << " empty";
    }
}

TEST(SentryProtocol, AuthHeaderText) {
    // The key passed in lands in sentry_key, and the client name and version in sentry_client; the
    // whole text must match exactly, commas and blanks included.
    EXPECT_EQ(createAuthHeader("abc", clientNameAndVersion),
              "Sentry sentry_version=7, sentry_key=abc, sentry_client=sentry-light-native/0.1");
}

TEST(SentryBackoff, SilenceFollowsTheLatestInstruction) {
    Backoff backoff;
    EXPECT_FALSE(backoff.shouldBackoff());
    EXPECT_EQ(backoff.getRemainingBackoffInSeconds(), 0);

    backoff.setBackOff(100);
    EXPECT_TRUE(backoff.shouldBackoff());
    // The remaining time is rounded up to whole seconds. Cutting off the fraction would already
    // give 99 here, as a moment has passed since the call.
    EXPECT_EQ(backoff.getRemainingBackoffInSeconds(), 100);

    // A later, shorter instruction replaces the longer one.
    backoff.setBackOff(5);
    EXPECT_EQ(backoff.getRemainingBackoffInSeconds(), 5);

    // A negative time ends the silence at once, and the remaining time is reported as 0, not as a
    // negative number.
    backoff.setBackOff(-10);
    EXPECT_FALSE(backoff.shouldBackoff());
    EXPECT_EQ(backoff.getRemainingBackoffInSeconds(), 0);

    backoff.setBackOff(30);
    backoff.reset();
    EXPECT_FALSE(backoff.shouldBackoff());
}

// The number at the start counts and what follows is ignored, so "12abc" gives 12. It is rounded
// to the nearest second (2.4 to 2, 2.6 to 3) and held between 0 and 86400. Text without a usable
// number, including a date or nan, gives 60, whereas the infinities are clamped like other
// numbers.
TEST(SentryBackoff, RetryAfterIsReadRoundedAndClamped) {
    struct Case {
        const char* value;  // nullptr: no header
        std::int64_t seconds;
    };
    // Values as the network queue stores them: the blank after the colon and the line end kept.
    const Case cases[] = {
        {nullptr, 60},
        {" 30\r\n", 30},
        {"30", 30},
        {" 2.6\r\n", 3},
        {" 2.4\r\n", 2},
        {" 0.4\r\n", 0},
        {" +7\r\n", 7},
        {" 12abc\r\n", 12},
        {"", 60},
        {" \r\n", 60},
        {" soon\r\n", 60},
        {" Wed, 21 Oct 2015 07:28:00 GMT\r\n", 60},
        {" nan\r\n", 60},
        {" -5\r\n", 0},
        {" -0.6\r\n", 0},
        {" 86400\r\n", 86400},
        {" 86400.4\r\n", 86400},
        {" 90000\r\n", 86400},
        {" 9223372036854775807\r\n", 86400},
        {" 1e300\r\n", 86400},
        {" 1e400\r\n", 86400},
        {" -1e400\r\n", 0},
        {" 1e-400\r\n", 0},
        {" inf\r\n", 86400},
        {" -infinity\r\n", 0},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> headers;
        // For the null entry the map stays empty, which tests an absent header as distinct from
        // one with a blank value.
        if (c.value != nullptr) headers["retry-after"] = c.value;
        EXPECT_EQ(retryAfterSeconds(headers), c.seconds) << (c.value ? c.value : "(absent)");
    }
    // Beyond the range of a double, leading zeros make a number as small as a negative exponent.
    const std::string zeros(400, '0');
    // This is 1e-401, too small for a double, so it must become 0. The next three are 1e399,
    // 1e-400 and 1e400. The sign of the exponent alone cannot tell too large from too small: e800
    // on the second only just outweighs its zeros, and e-800 on the third turns a huge number into
    // a tiny one.
    EXPECT_EQ(retryAfterSeconds({{"retry-after", " 0." + zeros + "1\r\n"}}), 0);
    EXPECT_EQ(retryAfterSeconds({{"retry-after", " 0." + zeros + "1e800\r\n"}}), 86400);
    EXPECT_EQ(retryAfterSeconds({{"retry-after", " 1" + zeros + "e-800\r\n"}}), 0);
    EXPECT_EQ(retryAfterSeconds({{"retry-after", " 1" + zeros + "\r\n"}}), 86400);
}

TEST(SentryBackoff, RetryAfterHeaderNameMustBeLowerCase) {
    EXPECT_EQ(retryAfterSeconds({{"Retry-After", " 30\r\n"}}), 60);
    // With both spellings present the lower-case one decides, so the result is 5 and not 30.
    EXPECT_EQ(retryAfterSeconds({{"Retry-After", " 30\r\n"}, {"retry-after", " 5\r\n"}}), 5);
}

TEST(SentryEventText, CulpritAndMessageFromTheRecordHead) {
    struct Case {
        std::string text, culprit, message;
    };
    // The culprit is what stands between the last ": " and the closing bracket, so "a: b: c] tail"
    // gives "c" and a timestamp in the head is skipped. The message is the culprit plus the text
    // after the bracket. If nothing but a blank follows the bracket, the original text is kept
    // whole; with no separator the culprit is empty and only the rest remains.
    const Case cases[] = {
        {"[Error: main(50)] x failed", "main(50)", "main(50) x failed"},
        {"[Error: 2024-01-02 10:00:00.123: main(50)] x failed", "main(50)", "main(50) x failed"},
        {"[Error: main(50)] ", "main(50)", "[Error: main(50)] "},
        {"[Error: main(50)]", "main(50)", "[Error: main(50)]"},
        {"no head here", "", "no head here"},
        {"[no separator] rest", "", " rest"},
        {"a: b: c] tail", "c", "c tail"},
        {"[Error: ] x", "", " x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const EventText shaped = shapeEventText(c.text);
        EXPECT_EQ(shaped.culprit, c.culprit) << c.text;
        EXPECT_EQ(shaped.message, c.message) << c.text;
    }
}

TEST(SentryBlacklist, EntriesAndTheirEscapedForms) {
    Blacklist blacklist;
    EXPECT_EQ(blacklist.filter("nothing to hide"), "nothing to hide");

    // add hands back the text it was given, even when it is too short to be registered.
    EXPECT_EQ(blacklist.add("bob"), "bob");  // too short: would hide ordinary words
    EXPECT_EQ(blacklist.filter("bob and bobby"), "bob and bobby");

    EXPECT_EQ(blacklist.add("C:\\Users\\alice"), "C:\\Users\\alice");
    // One entry also covers its form with doubled backslashes, as it appears inside quoted text.
    // Both are replaced by "...", and what follows the entry, here \x, is kept.
    EXPECT_EQ(blacklist.filter("open C:\\Users\\alice\\x and \"C:\\\\Users\\\\alice\""), "open ...\\x and \"...\"");

    blacklist.add("secret");
    // Adding an entry twice has no further effect: each occurrence still becomes a single "...".
    // Matches inside longer words count too, so "secretly" turns into "...ly".
    blacklist.add("secret");
    EXPECT_EQ(blacklist.filter("secret, secretly"), "..., ...ly");
}

}  // namespace
}  // namespace sentry::details
