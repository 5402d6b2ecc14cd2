#pragma once
// The system's one notion of case-insensitive text, plus a few small text helpers.
//
// Case folding in `asciiToLower` and in the comparison and hash functors touches only the ASCII
// letters: the result never depends on a locale, and bytes from 0x80 up stay unchanged, so UTF-8
// text is safe to pass in. `toLower`/`toUpper` use the "en_US.UTF8" character table when the
// system has it, else the environment's default locale, else the classic "C" locale; they
// never fail, but their answer depends on that locale: under a Turkish one `toLower("I")` is
// "I". Text that is matched against the system's own names (options, enumeration names, field
// names) is folded with `asciiToLower`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace util {

std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// Copy with the ASCII letters A-Z lower-cased and every other byte kept, whatever the locale:
// asciiToLower("--WORKDIR=\xc3\x84") is "--workdir=\xc3\x84".
std::string asciiToLower(std::string_view s);

// True when both texts have the same length and are equal up to ASCII letter case.
bool compareNoCase(std::string_view a, std::string_view b);

// Equality functor with the rule of `compareNoCase`.
struct CaseInsensitiveCompare {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Strict weak order on texts after ASCII lower-casing; bytes compare as signed characters and a
// proper prefix is less than the longer text.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Hash of `asciiToLower(s)`: texts equal under `CaseInsensitiveCompare` hash alike.
struct CaseInsensitiveHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
};

// Byte-exact prefix test; the empty prefix is a prefix of every text.
bool startsWith(std::string_view s, std::string_view prefix);

// Copy without leading and trailing blanks, tabs, line feeds, vertical tabs, form feeds and
// carriage returns.
std::string trim(std::string_view s);

// Splits at every blank outside double quotes; quotes stay in their token, consecutive blanks give
// empty tokens and the last token is always present (an empty input gives one empty token).
std::vector<std::string> splitQuotedStrings(std::string_view s);

// One random byte from a generator made for it: costly, keep it off hot paths.
std::uint8_t randomByte();

// `n` random bytes as 2*n lower-case hexadecimal digits.
std::string generateHex(unsigned n);

// 16 random bytes: 32 hexadecimal digits.
std::string createHexId();

} // namespace util
