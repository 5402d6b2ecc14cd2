/*
 * Checks the folding that gives file names one common form when a case-insensitive disk would take
 * them as the same. Pairs that must fold alike and pairs that must stay apart are listed in
 * tables, with letters beyond ASCII spelled as UTF-8 bytes. A loop holds the ASCII shortcut
 * against the full path, and text that is not UTF-8 must yield no value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/src/vorpel/FoldedName.h"

namespace vorpel {
namespace {

TEST(FoldedName, NamesThatACaseInsensitiveDiskTakesAsOneFoldAlike) {
    struct Case {
        const char* what;
        std::string a;
        std::string b;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x9F"
    // "e" written as one would read as \x9Fe.
    const std::vector<Case> cases = {
        {"ASCII case", "ReadMe.TXT", "readme.txt"},
        {"a letter beyond ASCII", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                 // ÉTÉ, été
        {"precomposed and decomposed", "\xC3\xA9", "e\xCC\x81"},                            // é, e + U+0301
        {"decomposed upper case", "E\xCC\x81", "\xC3\xA9"},                                 // E + U+0301, é
        {"Greek", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},  // ΣΟΦΙΑ
        {"Cyrillic", "\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},               // ПРИ, при
        {"full folding", "stra\xC3\x9F" "e", "STRASSE"},                                    // straße
        {"the Kelvin sign", "\xE2\x84\xAA", "k"},                                           // U+212A
        {"a joiner HFS+ skips", "a\xE2\x80\x8C" "b", "ab"},                                 // U+200C
        {"combining marks in either order", "a\xCC\x81\xCC\xA3", "a\xCC\xA3\xCC\x81"},      // U+0301 U+0323
    };
    for (const Case& c : cases) {
        const std::optional<std::string> a = foldedName(c.a);
        // Needed before the comparison, since two empty optionals are equal and would pass.
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(a, foldedName(c.b)) << c.what;
    }
}

TEST(FoldedName, DifferentNamesStayApart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"up", "upper"}, {"\xC3\xA9t\xC3\xA9", "ete"}, {"a", "a "}, {"\xC3\xA5", "a"}, {"i", "\xC4\xB1"},  // å, ı
    };
    for (const auto& [a, b] : cases) EXPECT_NE(foldedName(a), foldedName(b)) << a << " / " << b;
}

TEST(FoldedName, EveryAsciiCharacterFoldsAsTheLibraryFoldsIt) {
    // ASCII names take a shortcut; a name with one letter beyond ASCII takes the full path.
    const std::string beyond = "\xC3\xA9";  // é
    // Stops below 0x80, where a single byte is no longer valid UTF-8. Zero is left to the last
    // test.
    for (int c = 1; c < 0x80; ++c) {
        const std::string ascii(1, static_cast<char>(c));
        const std::optional<std::string> shortcut = foldedName(ascii);
        const std::optional<std::string> full = foldedName(ascii + beyond);
        ASSERT_TRUE(shortcut && full) << c;
        // For 'A', the shortcut's "a" followed by the folded é must equal the folded "Aé".
        EXPECT_EQ(*shortcut + *foldedName(beyond), *full) << c;
    }
}

TEST(FoldedName, TextThatIsNotUtf8HasNoFoldedForm) {
    const std::vector<std::string> cases = {
        "\xFF", "a\x80", "\xC3", "\xC0\xAF" /* overlong "/" */, "\xED\xA0\x80" /* a surrogate */, "\xF4\x90\x80\x80",
    };
    for (const std::string& text : cases) EXPECT_FALSE(foldedName(text)) << text;
    // The explicit length keeps the zero byte, at which a plain literal would end; folding has to
    // carry on past it to the B.
    EXPECT_EQ(foldedName(std::string("a\0B", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace vorpel
