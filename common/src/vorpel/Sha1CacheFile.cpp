/*
 * Turns one record of the hash cache into a text line and back. Formatting joins path, separator,
 * hash and tick count; parsing cuts at the first separator, then scans the remainder from left to
 * right with the blank helpers. Callers check that the path fits on a line before formatting, and
 * strip the line break before parsing.
 */
#include "common/src/vorpel/Sha1CacheFile.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace sha1_cache {
namespace {

// The cast matters because std::isspace is undefined for negative values, which a plain char can
// hold for non-ASCII bytes.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    return at;
}

}  // namespace

const std::string_view SEPARATOR = " /#// ";

bool fitsOnALine(const kelmor::filesystem::path& file) {
    if (file.root.find('\n') != std::string::npos) return false;
    for (const std::string& name : file.components) {
        if (name.find('\n') != std::string::npos) return false;
    }
    return true;
}

std::string formatLine(const kelmor::filesystem::path& file, const std::string& sha1,
                       kelmor::filesystem::file_time modified) {
    std::string text = file.toAbstractPath();
    text += SEPARATOR;
    text += sha1;
    text += ' ';
    text += std::to_string(modified.time_since_epoch().count());
    text += '\n';
    return text;
}

std::optional<line> parseLine(std::string_view text) {
    const std::size_t separator = text.find(SEPARATOR);
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(separator + SEPARATOR.size());

    const std::size_t sha1Begin = skipBlanks(rest, 0);
    std::size_t sha1End = sha1Begin;
    while (sha1End < rest.size() && !isBlank(rest[sha1End])) ++sha1End;
    // Rejects a missing hash and a hash that runs to the end, which leaves no room for a number.
    // For "abc 12" the hash spans 0 to 3 and the number starts at 4.
    if (sha1End == sha1Begin || sha1End == rest.size()) return std::nullopt;

    std::size_t numberBegin = skipBlanks(rest, sha1End);
    // std::from_chars accepts a minus but no plus, so the plus is skipped by hand; requiring a
    // digit after it keeps "+-5" malformed.
    const bool plusSign = numberBegin + 1 < rest.size() && rest[numberBegin] == '+' &&
                          std::isdigit(static_cast<unsigned char>(rest[numberBegin + 1])) != 0;
    if (plusSign) ++numberBegin;  // a stream reads "+5" as 5
    std::int64_t micros = 0;
    const char* end = rest.data() + rest.size();
    const auto [stop, error] = std::from_chars(rest.data() + numberBegin, end, micros);
    // An overflowing number sets the error, while "12x" parses as 12 but stops before the end;
    // both make the line malformed.
    if (error != std::errc() || stop != end) return std::nullopt;

    return line{kelmor::filesystem::path::fromAbstractPath(std::string(text.substr(0, separator))),
                std::string(rest.substr(sha1Begin, sha1End - sha1Begin)),
                kelmor::filesystem::file_time(std::chrono::microseconds(micros))};
}

}  // namespace sha1_cache
