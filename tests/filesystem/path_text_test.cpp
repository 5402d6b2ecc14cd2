// Parsing and printing the three text forms.
#include <gtest/gtest.h>

#include <sstream>

#include "filesystem/path.h"

namespace kelmor::filesystem {
namespace {

// Parsing and printing are checked apart from each other: text goes through parse() and is
// compared by root and names, while paths built by make() are printed in all three forms. Round
// trips then join the two halves, and the last tests cover streaming and wide text. The enum picks
// the parser for a row of the parse table.
enum class form { unixy, windows, abstract };

path parse(form f, const std::string& text) {
    switch (f) {
        case form::unixy: return path::fromUnixyPath(text);
        case form::windows: return path::fromWindowsPath(text);
        case form::abstract: return path::fromAbstractPath(text);
    }
    // Reached only for a value outside the enumerators; it gives the function a result on that
    // route too.
    return {};
}

// Sets the fields directly, so a print case does not depend on a parser being right and can hold a
// root that Unixy text would not produce.
path make(std::string root, std::vector<std::string> names) {
    path p;
    p.root = std::move(root);
    p.components = std::move(names);
    return p;
}

struct parse_case {
    form f;
    std::string text;
    std::string root;
    std::vector<std::string> names;
};

TEST(PathParse, EachFormSplitsRootAndNames) {
    // The root is what differs most. Windows text takes it from before a colon, so "C:foo" splits
    // into C and foo, or from two leading backslashes; one backslash or two forward slashes give
    // none. Abstract text has it between the first two slashes, and "///a/b" therefore has root
    // "/" followed by a and b. Here ".." stays a name, while "." and empty names are dropped.
    const std::vector<parse_case> cases = {
        {form::unixy, "", "", {}},
        {form::unixy, ".", "", {}},
        {form::unixy, "./././", "", {}},
        {form::unixy, "//a//b/./c/", "/", {"a", "b", "c"}},
        {form::unixy, "a/../b", "", {"a", "..", "b"}},
        {form::unixy, "/", "/", {}},
        {form::unixy, "a\\b", "", {"a\\b"}},
        {form::unixy, "C:/x", "", {"C:", "x"}},
        {form::windows, "", "", {}},
        {form::windows, "C", "", {"C"}},
        {form::windows, "\\", "", {}},
        {form::windows, "C:", "C", {}},
        {form::windows, "C:foo", "C", {"foo"}},
        {form::windows, "c:\\a/b\\\\c", "c", {"a", "b", "c"}},
        {form::windows, "\\foo", "", {"foo"}},
        {form::windows, "\\\\server\\share", "\\\\", {"server", "share"}},
        {form::windows, "//server/share", "", {"server", "share"}},
        {form::windows, "1:x", "1", {"x"}},
        {form::windows, "a\\.\\..\\b", "", {"a", "..", "b"}},
        {form::abstract, "", "", {}},
        {form::abstract, "/", "/", {}},
        {form::abstract, "//", "/", {}},
        {form::abstract, "///a/b", "/", {"a", "b"}},
        {form::abstract, "/C/a", "C", {"a"}},
        {form::abstract, "/C", "C", {}},
        {form::abstract, "C/a", "", {"C", "a"}},
        {form::abstract, "/\\\\/server/share", "\\\\", {"server", "share"}},
        {form::abstract, "/my drive//x/./y", "my drive", {"x", "y"}},
    };
    for (const auto& c : cases) {
        const path p = parse(c.f, c.text);
        EXPECT_EQ(p.root, c.root) << "form " << int(c.f) << " text [" << c.text << "]";
        EXPECT_EQ(p.components, c.names) << "form " << int(c.f) << " text [" << c.text << "]";
    }
}

struct print_case {
    path p;
    std::string unixy, windows, abstract;
};

TEST(PathPrint, EachFormPrintsItsOwnSyntax) {
    // Abstract text is a slash, the root, then each name after a slash, so root "/" with a and b
    // prints "///a/b". Unixy text loses which root it was: C and "/" both print as "/".
    const std::vector<print_case> cases = {
        {make("", {}), ".", ".", ""},
        {make("", {"a", "b"}), "a/b", "a\\b", "a/b"},
        {make("/", {}), "/", "/:", "//"},
        {make("/", {"a", "b"}), "/a/b", "/:\\a\\b", "///a/b"},
        {make("C", {}), "/", "C:", "/C"},
        {make("C", {"a", "b"}), "/a/b", "C:\\a\\b", "/C/a/b"},
        {make("\\\\", {"server", "share"}), "/server/share", "\\\\server\\share", "/\\\\/server/share"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.p.toUnixyPath(), c.unixy) << c.abstract;
        EXPECT_EQ(c.p.toWindowsPath(), c.windows) << c.abstract;
        EXPECT_EQ(c.p.toAbstractPath(), c.abstract) << c.abstract;
    }
}

TEST(PathPrint, AbstractFormKeepsEveryRootWithoutSlash) {
    for (const std::string root : {"", "/", "C", "\\\\", "a share", "x:y"}) {
        for (const std::vector<std::string>& names : {std::vector<std::string>{}, {"a"}, {"a", "b c", ".."}}) {
            const path original = make(root, names);
            if (original.empty()) continue;
            // Comparing whole paths checks the names as well as the root, including a name with a
            // space and an unfolded "..".
            EXPECT_EQ(path::fromAbstractPath(original.toAbstractPath()), original) << original.toAbstractPath();
        }
    }
    // The Windows form round-trips its own roots.
    for (const std::string text : {"C:", "C:\\a\\b", "\\\\server\\share", "a\\b"}) {
        // Printing joins names with backslashes, so only text already written that way can come
        // back unchanged.
        EXPECT_EQ(path::fromWindowsPath(text).toWindowsPath(), text);
    }
}

TEST(PathStream, QuotesTextWithASpace) {
    std::ostringstream bare, quoted;
    bare << path::fromUnixyPath("/a/b");
    quoted << path::fromUnixyPath("/my dir/it's");
    EXPECT_EQ(bare.str(), "/a/b");
    // The apostrophe inside is written as it stands, without escaping.
    EXPECT_EQ(quoted.str(), "'/my dir/it's'");
}

TEST(PathWide, ConvertsWideTextToUtf8BeforeParsing) {
    const path accented = path::fromUnixyPath(std::wstring(L"/caf\u00e9/x"));
    EXPECT_EQ(accented.components, (std::vector<std::string>{"caf\xc3\xa9", "x"}));
    EXPECT_EQ(path::fromWindowsPath(std::wstring(L"C:\\a\\b")).toWindowsPath(), "C:\\a\\b");
    EXPECT_EQ(path::fromAbstractPath(std::wstring(L"/D/x")).root, "D");
}

TEST(PathWide, CharacterOutsideTheBasicPlaneStaysWhole) {
    std::wstring text = L"/";
    // A wide character of four bytes holds the code point whole. With two bytes it takes a
    // surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits give 0xD83D and lower
    // ten 0xDE00. Both routes must end in the same four UTF-8 bytes.
    if constexpr (sizeof(wchar_t) == 4) {
        text += static_cast<wchar_t>(0x1F600);
    } else {
        text += static_cast<wchar_t>(0xD83D);
        text += static_cast<wchar_t>(0xDE00);
    }
    EXPECT_EQ(path::fromUnixyPath(text).components, std::vector<std::string>{"\xf0\x9f\x98\x80"});
}

TEST(PathWide, InvalidTextThrowsTheConversionError) {
    // Half a surrogate pair is no character in either width of wchar_t.
    const std::wstring lone_surrogate(1, static_cast<wchar_t>(0xD800));
    EXPECT_ANY_THROW(path::fromUnixyPath(lone_surrogate));
    // 0x110000 is one past the last Unicode code point and does not fit a two-byte wchar_t, so the
    // check exists only for the wide one.
    if constexpr (sizeof(wchar_t) == 4) {
        const std::wstring beyond_unicode(1, static_cast<wchar_t>(0x110000));
        EXPECT_ANY_THROW(path::fromAbstractPath(beyond_unicode));
    }
}

}  // namespace
}  // namespace kelmor::filesystem
