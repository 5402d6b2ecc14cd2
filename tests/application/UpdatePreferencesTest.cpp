// What the preference texts give: strategy, client identity and channel, the result, and the
// messages, including the texts a damaged or hostile file may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/utils/UpdatePreferences.h"

namespace {

using vorpel::SelectionStrategy;

// Runs applyPreferenceText on literal JSON texts and checks its result, the three outputs it
// writes through references, and the notes it adds. One parameterised test serves two tables,
// since a flag selects between the profiles form, with a token and a nested channel, and the
// settings form, with a device number and a channel at the top level. The outputs start with
// recognisable values, so a row also shows which of them a failing text left alone. The last test
// checks on its own how a token is turned into the client identity.
constexpr SelectionStrategy SV = SelectionStrategy::StableVersions;
constexpr SelectionStrategy SN = SelectionStrategy::Snapshots;
constexpr SelectionStrategy CE = SelectionStrategy::ControlledExperiment;

// Expected in both tables whenever a readable text holds no usable identity. It goes with
// StableVersions and an untouched client identity, but it does not make the result false.
const char* const kNoIdentity =
    "W:Failed to get clientToken from configuration, launcher updater will fall back to using stable versions "
    "instead of controlled experiment versions.";

// One row: the form and text to read, then everything expected afterwards. A false result does not
// mean that the outputs are unchanged, so each row states all three of them.
struct Case {
    const char* name;
    bool isProfiles;
    std::string text;
    bool result;
    SelectionStrategy strategy;  // the outputs start as Snapshots, 77 and "start"
    unsigned clientId;
    std::string channel;
    std::vector<std::string> notes;  // "W:" / "E:" and the start of each text
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PreferenceText : public ::testing::TestWithParam<Case> {};

TEST_P(PreferenceText, GivesTheValuesTheResultAndTheMessages) {
    const Case& c = GetParam();
    // Snapshots is a deliberate start value: it is neither the fallback without an identity nor
    // the default with one, so a strategy that was never written stands out.
    SelectionStrategy strategy = SN;
    unsigned clientId = 77;
    std::string channel = "start";
    UpdateNotes notes;
    EXPECT_EQ(applyPreferenceText(c.text, c.isProfiles, strategy, clientId, channel, notes), c.result);
    EXPECT_EQ(strategy, c.strategy);
    EXPECT_EQ(clientId, c.clientId);
    EXPECT_EQ(channel, c.channel);
    // Stops the test on a different count, because the loop uses one index for both lists.
    ASSERT_EQ(notes.size(), c.notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::string mark = notes[i].recordSeverity == sentry::Severity::Warning ? "W:" : "E:";
        // Cuts the actual text to the length of the expected one, so a row can give just the fixed
        // beginning and leave out the details the JSON library adds. A row that gives the full
        // text still matches only as a prefix.
        EXPECT_EQ((mark + notes[i].text).substr(0, c.notes[i].size()), c.notes[i]);
        // A note carries a severity for the record and one for the log, and the two must agree.
        // Since whatever is not a Warning counts as an Error here, an Info note would fail.
        EXPECT_EQ(notes[i].logSeverity, notes[i].recordSeverity == sentry::Severity::Warning
                                            ? logging::Severity::Warning
                                            : logging::Severity::Error);
    }
}

// The identity is the XOR of the token's two-digit pairs: "0a0b" gives 0x0a ^ 0x0b = 1, and "FF0F"
// gives 0xff ^ 0x0f = 0xf0. Without a strategy name it recognises, a text with a token gets
// ControlledExperiment. Identity and strategy are stored before the channel is looked up, so a
// missing channel returns false but keeps them. When the text cannot be parsed, or the token or
// the root has the wrong type, the outputs keep their start values and an error note is added.
INSTANTIATE_TEST_SUITE_P(
    Profiles, PreferenceText,
    ::testing::Values(
        Case{"TokenAndChannel",
             true,
             R"({"clientToken":"0a0b","settings":{"channel":"beta"}})",
             true,
             CE,
             1,
             "beta",
             {}},
        Case{"ThirtyTwoDigitToken",
             true,
             R"({"clientToken":"0123456789abcdef0fedcba98765432f","settings":{"channel":"r"}})",
             true,
             CE,
             0x0e,
             "r",
             {}},
        Case{"UpperCaseDigits", true, R"({"clientToken":"FF0F","settings":{"channel":"r"}})", true, CE, 0xf0, "r", {}},
        Case{"OneCharacterToken", true, R"({"clientToken":"a","settings":{"channel":"r"}})", true, CE, 0, "r", {}},
        Case{"OddTokenUsesWholePairsOnly",
             true,
             R"({"clientToken":"0a0","settings":{"channel":"r"}})",
             true,
             CE,
             0x0a,
             "r",
             {}},
        Case{"NonHexPairCountsZero",
             true,
             R"({"clientToken":"zz0a","settings":{"channel":"r"}})",
             true,
             CE,
             0x0a,
             "r",
             {}},
        Case{"EmptyToken", true, R"({"clientToken":"","settings":{"channel":"r"}})", true, SV, 77, "r", {kNoIdentity}},
        Case{"NoToken", true, R"({"settings":{"channel":"r"}})", true, SV, 77, "r", {kNoIdentity}},
        Case{"ExperimentWithoutTokenIsStable",
             true,
             R"({"updateStrategy":"controlled_experiment","settings":{"channel":"r"}})",
             true,
             SV,
             77,
             "r",
             {kNoIdentity}},
        Case{"SnapshotsWhateverTheToken",
             true,
             R"({"clientToken":"01","updateStrategy":"snapshots","settings":{"channel":"r"}})",
             true,
             SN,
             1,
             "r",
             {}},
        Case{"StableWithToken",
             true,
             R"({"clientToken":"01","updateStrategy":"stable_versions","settings":{"channel":"r"}})",
             true,
             SV,
             1,
             "r",
             {}},
        Case{"StrategyNamesAreExact",
             true,
             R"({"clientToken":"01","updateStrategy":"Snapshots","settings":{"channel":"r"}})",
             true,
             CE,
             1,
             "r",
             {}},
        Case{"NoSettingsKeepsWhatWasRead", true, R"({"clientToken":"02"})", false, CE, 2, "start", {}},
        Case{"ChannelAtTopLevelIsNotTheProfilesChannel",
             true,
             R"({"clientToken":"02","channel":"beta"})",
             false,
             CE,
             2,
             "start",
             {}},
        Case{"ChannelNotText", true, R"({"clientToken":"02","settings":{"channel":5}})", false, CE, 2, "start", {}},
        Case{"SettingsNotObject", true, R"({"clientToken":"02","settings":[1]})", false, CE, 2, "start", {}},
        Case{"TokenObject",
             true,
             R"({"clientToken":{},"settings":{"channel":"r"}})",
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file (LogicError): "}},
        Case{"ArrayRoot",
             true,
             R"([{"clientToken":"01"}])",
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file (LogicError): "}},
        Case{"NotJson", true, "{clientToken: 01", false, SN, 77, "start", {"E:Failed to parse configuration file: "}},
        Case{
            "CommentsRefused", true, "// note\n{}", false, SN, 77, "start", {"E:Failed to parse configuration file: "}},
        Case{"DuplicateKeysRefused",
             true,
             R"({"clientToken":"01","clientToken":"02"})",
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file: "}},
        Case{"TrailingTextRefused",
             true,
             R"({} {})",
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file: "}},
        Case{"EmptyText", true, "", false, SN, 77, "start", {"E:Failed to parse configuration file: "}},
        // Deeper than the JSON reader's stack limit, which it signals by throwing.
        Case{"NestedDeeply",
             true,
             std::string(100000, '[') + std::string(100000, ']'),
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file: Exceeded stackLimit"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The device number is cut to its low 32 bits: 4294967301 is 2^32 + 5 and gives 5. A null device
// counts as absent and leads to the stable fallback, while a negative or textual one is an error
// that leaves the outputs alone. An array as root parses and fails only when a member is read,
// hence the LogicError mark; a bare number is already refused by the parser. A channel nested in
// "settings" is not found in this form, yet identity and strategy are kept.
INSTANTIATE_TEST_SUITE_P(
    Settings, PreferenceText,
    ::testing::Values(
        Case{"DeviceAndChannel", false, R"({"deviceId":5,"channel":"beta"})", true, CE, 5, "beta", {}},
        Case{"DeviceKeepsLow32Bits", false, R"({"deviceId":4294967301,"channel":"r"})", true, CE, 5, "r", {}},
        Case{"LargestDevice",
             false,
             R"({"deviceId":18446744073709551615,"channel":"r"})",
             true,
             CE,
             4294967295u,
             "r",
             {}},
        Case{"NoDevice", false, R"({"channel":"r"})", true, SV, 77, "r", {kNoIdentity}},
        Case{"NullDevice", false, R"({"deviceId":null,"channel":"r"})", true, SV, 77, "r", {kNoIdentity}},
        Case{"NegativeDevice",
             false,
             R"({"deviceId":-1,"channel":"r"})",
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file (LogicError): "}},
        Case{"TextualDevice",
             false,
             R"({"deviceId":"12","channel":"r"})",
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file (LogicError): "}},
        Case{"SnapshotsStrategy",
             false,
             R"({"deviceId":1,"updateStrategy":"snapshots","channel":"r"})",
             true,
             SN,
             1,
             "r",
             {}},
        Case{"NestedChannelIsNotTheSettingsChannel",
             false,
             R"({"deviceId":1,"settings":{"channel":"x"}})",
             false,
             CE,
             1,
             "start",
             {}},
        Case{"ArrayRoot",
             false,
             "[1,2]",
             false,
             SN,
             77,
             "start",
             {"E:Failed to parse configuration file (LogicError): "}},
        Case{"ScalarRootRefused", false, "5", false, SN, 77, "start", {"E:Failed to parse configuration file: "}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pairs are read as the C library reads "%2hx", one pair at a time: what it reads counts,
// what it cannot read counts 0, and no pair reaches into the next.
TEST(ClientIdFromToken, EveryPairOnItsOwnAndAlwaysTheSame) {
    struct Token {
        std::string text;
        unsigned identity;
    };
    // Equal pairs cancel out, so "ffff" gives 0, the same value as an empty token. Where two pairs
    // count, the expected value is written as their XOR to show what each one adds. The token with
    // the NUL byte needs its explicit length of 4, because a string built from the bare literal
    // would end at that byte.
    const Token tokens[] = {
        {"", 0},
        {"ff", 0xff},
        {"ffff", 0},
        {"a-0b", 0x0a ^ 0x0b},            // "a-": the digit it can read
        {" a0b", 0x0a ^ 0x0b},            // a blank is skipped within its own pair only
        {"-1", 0xffff},                   // the C library takes a sign: all 16 bits
        {"0x0a", 0x0a},                   // "0x" alone reads as 0
        {std::string("\0a0b", 4), 0x0b},  // a NUL byte does not end the token
        {"zzzz", 0},
    };
    for (const Token& token : tokens) {
        EXPECT_EQ(clientIdFromToken(token.text), token.identity) << '"' << token.text << '"';
        // A second call with the same text must agree with the first: a pair that cannot be read
        // has to count as 0 and must not pick up a value left from earlier work.
        EXPECT_EQ(clientIdFromToken(token.text), clientIdFromToken(token.text));
    }
}

}  // namespace
