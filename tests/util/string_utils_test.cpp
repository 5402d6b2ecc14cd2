#include "util/StringUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

TEST(CaseInsensitiveCompare, EqualityTable) {
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        {"LZMA", "lzma", true},
        {"lzma", "lzma ", false},
        {"", "", true},
        {"Raw", "rAW", true},
        {"a", "b", false},
        // Bytes from 0x80 up compare unchanged; they are never folded into ASCII letters.
        {"\xc3\x84", "\xc3\xa4", false},
        {"\xc3\x84x", "\xc3\x84X", true},
        {"@", "`", false},  // neighbours of the letter ranges stay distinct
        {"[", "{", false},
    };
    util::CaseInsensitiveCompare equal;
    for (const auto& c : cases) {
        EXPECT_EQ(equal(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ(util::compareNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(CaseInsensitiveLess, OrderTable) {
    struct Case { const char* a; const char* b; bool less; };
    const Case cases[] = {
        {"abc", "ABD", true},
        {"abc", "abcd", true},
        {"ABC", "abc", false},
        {"abc", "ABC", false},
        {"abcd", "abc", false},
        {"", "a", true},
        {"", "", false},
        {"Z", "a", false},  // 'z' after 'a' once folded, unlike the raw byte order
        {"_", "a", true},   // '_' (0x5f) sorts before the folded letters
        // Bytes are signed characters: 0x80 and up sort before every ASCII byte.
        {"\xe9", "a", true},
        {"a", "\xe9", false},
    };
    util::CaseInsensitiveLess less;
    for (const auto& c : cases) {
        EXPECT_EQ(less(c.a, c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';
    }
}

TEST(CaseInsensitiveLess, MapKeysMatchRegardlessOfCase) {
    std::map<std::string, int, util::CaseInsensitiveLess> fields{{"releaseTime", 1}, {"URL", 2}};
    EXPECT_EQ(fields.count("RELEASETIME"), 1u);
    EXPECT_EQ(fields.find(std::string_view("url"))->second, 2);
    EXPECT_FALSE(fields.emplace("ReleaseTime", 3).second);
}

TEST(CaseInsensitiveHash, AgreesWithEquality) {
    std::unordered_set<std::string, util::CaseInsensitiveHash, util::CaseInsensitiveCompare> names{"Lzma"};
    EXPECT_EQ(names.count("LZMA"), 1u);
    EXPECT_EQ(names.count("lzm"), 0u);
    EXPECT_EQ(util::CaseInsensitiveHash{}("MiXeD"), util::CaseInsensitiveHash{}("mixed"));
}

TEST(AsciiToLower, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(util::asciiToLower("--WORKDIR=C:\\Games"), "--workdir=c:\\games");
    EXPECT_EQ(util::asciiToLower(""), "");
    EXPECT_EQ(util::asciiToLower("@[`{"), "@[`{");  // neighbours of the letter ranges stay
    EXPECT_EQ(util::asciiToLower("\xc3\x84Z\xff"), "\xc3\x84z\xff");
}

TEST(CaseConversion, AsciiLettersOnlyAndBytesAboveAsciiKept) {
    EXPECT_EQ(util::toLower("Hello, World 42!"), "hello, world 42!");
    EXPECT_EQ(util::toUpper("Hello, World 42!"), "HELLO, WORLD 42!");
    EXPECT_EQ(util::toLower(""), "");
    // UTF-8 multi-byte sequences pass through untouched (no single byte of them is a letter).
    EXPECT_EQ(util::toLower("\xc3\x84Z"), "\xc3\x84z");
}

TEST(CaseInsensitiveCompare, IgnoresTheCurrentLocale) {
    // A process may switch its C locale at any time; the comparisons must not notice.
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before ? before : "C";
    if (!std::setlocale(LC_ALL, "C.UTF-8") && !std::setlocale(LC_ALL, "C.utf8")) {
        GTEST_SKIP() << "no UTF-8 C locale on this system";
    }
    EXPECT_TRUE(util::compareNoCase("Field", "FIELD"));
    EXPECT_FALSE(util::compareNoCase("\xc4", "\xe4"));
    EXPECT_TRUE(util::CaseInsensitiveLess{}("\xff", "a"));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(StartsWith, ByteExactPrefix) {
    EXPECT_TRUE(util::startsWith("--workDir=x", "--workDir"));
    EXPECT_TRUE(util::startsWith("anything", ""));
    EXPECT_TRUE(util::startsWith("", ""));
    EXPECT_FALSE(util::startsWith("--workdir", "--workDir"));
    EXPECT_FALSE(util::startsWith("--w", "--workDir"));
}

TEST(Trim, StripsBothEnds) {
    EXPECT_EQ(util::trim("  \t value with  blanks \r\n"), "value with  blanks");
    EXPECT_EQ(util::trim(" \n\t "), "");
    EXPECT_EQ(util::trim(""), "");
    EXPECT_EQ(util::trim("x"), "x");
    EXPECT_EQ(util::trim("\xa0x\xa0"), "\xa0x\xa0");  // only ASCII whitespace counts
}

TEST(SplitQuotedStrings, Table) {
    using V = std::vector<std::string>;
    struct Case { const char* input; V tokens; };
    const Case cases[] = {
        {"a \"b c\"", V{"a", "\"b c\""}},
        {"a  b", V{"a", "", "b"}},
        {"", V{""}},
        {"a ", V{"a", ""}},
        {"\"open quote stays open", V{"\"open quote stays open"}},
        {"-Xmx1G \"-Dpath=a b\" x", V{"-Xmx1G", "\"-Dpath=a b\"", "x"}},
        {"a\tb", V{"a\tb"}},  // only the blank splits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::splitQuotedStrings(c.input), c.tokens) << '"' << c.input << '"';
    }
}

TEST(RandomHex, LengthsAndDigits) {
    EXPECT_EQ(util::generateHex(0), "");
    for (unsigned n : {1u, 3u, 20u}) {
        const std::string hex = util::generateHex(n);
        ASSERT_EQ(hex.size(), 2 * n);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    }
    const std::string id = util::createHexId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_NE(id, util::createHexId());
}

TEST(RandomHex, EveryByteValueIsReachable) {
    // 4096 draws over 256 values: missing a given value has probability ~1e-7, so a single
    // missing value in this set reveals a skewed or truncated range.
    std::vector<bool> seen(256, false);
    for (int i = 0; i < 4096; ++i) seen[util::randomByte()] = true;
    for (int v : {0, 1, 0x0f, 0x10, 0x7f, 0x80, 0xfe, 0xff}) EXPECT_TRUE(seen[v]) << v;
}

} // namespace

namespace {

TEST(CaseConversionDeathTest, UnknownEnvironmentLocaleFallsBackToClassic) {
    // The locale table is made once per process, so the check runs in a freshly started copy of
    // this test binary whose environment names a locale that does not exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "xx_XX.NoSuchCharset", 1);
            setenv("LANG", "xx_XX.NoSuchCharset", 1);
            const bool ok = util::toLower("MiXeD") == "mixed" && util::toUpper("x") == "X";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// A Turkish locale, compiled into a private folder (the system's locales stay as they are), or
// an empty path when this system cannot make one. The death test's child runs the test body
// again and finds the folder through the environment instead of compiling it a second time.
std::string turkishLocaleFolder() {
    constexpr const char* variable = "KELMOR_TEST_TURKISH_LOCPATH";
    if (const char* made = std::getenv(variable)) return made;
    std::string folder = (std::filesystem::temp_directory_path() / "turkish-locale-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return {};
    const std::string command = "localedef -i tr_TR -f UTF-8 '" + folder + "/tr_TR.UTF-8' >/dev/null 2>&1";
    const int ignored = std::system(command.c_str());
    static_cast<void>(ignored);  // localedef may warn and still make the locale; loading it decides
    // Loaded in another process: glibc's newlocale leaks its search path when LOCPATH is set,
    // which the leak checker of the sanitizer build would report against this test.
    const std::string check = "LOCPATH='" + folder + "' LC_ALL=tr_TR.UTF-8 locale charmap 2>/dev/null";
    std::string charmap;
    if (FILE* out = popen(check.c_str(), "r")) {
        char buffer[64] = {};
        if (std::fgets(buffer, sizeof buffer, out)) charmap = buffer;
        pclose(out);
    }
    if (charmap != "UTF-8\n") {
        std::filesystem::remove_all(folder);
        return {};
    }
    setenv(variable, folder.c_str(), 1);
    return folder;
}

// Run in the death test's child: the locale table is made there for the first time.
bool foldsAsciiUnderTheTurkishLocale(const std::string& folder) {
    setenv("LOCPATH", folder.c_str(), 1);
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    const util::CaseInsensitiveHash hash;
    bool ok = util::asciiToLower("--WORKDIR") == "--workdir";
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        const char lower = static_cast<char>(upper - 'A' + 'a');
        ok = ok && hash(std::string(1, upper)) == hash(std::string(1, lower));
    }
    std::unordered_set<std::string, util::CaseInsensitiveHash, util::CaseInsensitiveCompare> names{"isDir"};
    return ok && names.count("ISDIR") == 1 && hash("--WORKDIR") == hash("--workDir");
}

TEST(CaseInsensitiveDeathTest, HashAndAsciiFoldingIgnoreATurkishEnvironmentLocale) {
    const std::string folder = turkishLocaleFolder();
    if (folder.empty()) GTEST_SKIP() << "no Turkish locale can be compiled here (localedef or the locales data missing)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without "en_US.UTF8" the locale table comes from the environment, where the capital I has
    // no single-byte lower case. Equal keys must still hash alike, and folding for the system's
    // own names must still lower it.
    EXPECT_EXIT(std::exit(foldsAsciiUnderTheTurkishLocale(folder) ? 0 : 1), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(folder);
    unsetenv("KELMOR_TEST_TURKISH_LOCPATH");
}

} // namespace
