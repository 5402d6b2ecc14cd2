#include "util/StringUtils.h"

#include <functional>
#include <locale>
#include <random>
#include <stdexcept>

namespace util {
namespace {

// Locale-free ASCII folding: <cctype> would consult the current C locale and is undefined for
// negative `char` values.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::locale makeLocale(const char* name) {
    try {
        return std::locale(name);
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

// Made once: constructing a named locale is costly and its table never changes. The environment
// may name a locale the system lacks, in which case the classic table answers.
const std::ctype<char>& caseTable() {
    static const std::locale locale = [] {
        try {
            return std::locale("en_US.UTF8");
        } catch (const std::runtime_error&) {
            return makeLocale("");
        }
    }();
    return std::use_facet<std::ctype<char>>(locale);
}

} // namespace

std::string toLower(std::string_view s) {
    std::string out(s);
    if (!out.empty()) caseTable().tolower(out.data(), out.data() + out.size());
    return out;
}

std::string toUpper(std::string_view s) {
    std::string out(s);
    if (!out.empty()) caseTable().toupper(out.data(), out.data() + out.size());
    return out;
}

std::string asciiToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

bool compareNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    }
    return true;
}

bool CaseInsensitiveCompare::operator()(std::string_view a, std::string_view b) const {
    return compareNoCase(a, b);
}

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<signed char>(asciiLower(a[i]));
        const auto cb = static_cast<signed char>(asciiLower(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

std::size_t CaseInsensitiveHash::operator()(std::string_view s) const {
    // Folded as the comparison folds: a locale's table could leave a letter that the comparison
    // folds (the Turkish capital I), and equal keys would then hash apart.
    return std::hash<std::string>{}(asciiToLower(s));
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string trim(std::string_view s) {
    constexpr std::string_view whitespace = " \t\n\v\f\r";
    const auto first = s.find_first_not_of(whitespace);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(whitespace);
    return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> splitQuotedStrings(std::string_view s) {
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    for (char c : s) {
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) {
            tokens.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    tokens.push_back(std::move(current));
    return tokens;
}

std::uint8_t randomByte() {
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> distribution(0, 255);
    return static_cast<std::uint8_t>(distribution(generator));
}

std::string generateHex(unsigned n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * 2);
    for (unsigned i = 0; i < n; ++i) {
        const std::uint8_t byte = randomByte();
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0f]);
    }
    return out;
}

std::string createHexId() { return generateHex(16); }

} // namespace util
