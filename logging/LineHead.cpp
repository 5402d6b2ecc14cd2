/*
 * Builds a log line's time stamp and file name, and reads the severity back from a finished line.
 * Time fields go into a fixed buffer at set offsets, while the other two functions only scan the
 * given text and allocate nothing. The three share no state.
 */
#include "logging/LineHead.h"

#include <date/date.h>

namespace logging {
namespace {

// Writes `value` as exactly `width` decimal digits ending just before `end`.
char* putDigits(char* end, unsigned long value, int width) {
    // Filling from the right gives leading zeros: 7 at width 2 becomes "07".
    for (int i = 0; i < width; ++i) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return end;
}

}  // namespace

void writeUtcTime(std::ostream& out, LineTime time) {
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970: one
    // microsecond before the epoch is 1969-12-31 23:59:59.999999.
    const auto day = date::floor<date::days>(time);
    const date::year_month_day calendar{day};
    const int year = static_cast<int>(calendar.year());
    // Years without exactly four digits keep the library's own spelling (sign, width).
    if (year < 0 || year > 9999) {
        out << date::format("%F %T", time);
        return;
    }
    const date::hh_mm_ss<std::chrono::microseconds> clock{time - day};

    // "YYYY-MM-DD HH:MM:SS.ffffff"
    char text[26];
    putDigits(text + 4, static_cast<unsigned long>(year), 4);
    text[4] = '-';
    putDigits(text + 7, static_cast<unsigned>(calendar.month()), 2);
    text[7] = '-';
    putDigits(text + 10, static_cast<unsigned>(calendar.day()), 2);
    text[10] = ' ';
    putDigits(text + 13, static_cast<unsigned long>(clock.hours().count()), 2);
    text[13] = ':';
    putDigits(text + 16, static_cast<unsigned long>(clock.minutes().count()), 2);
    text[16] = ':';
    putDigits(text + 19, static_cast<unsigned long>(clock.seconds().count()), 2);
    text[19] = '.';
    putDigits(text + 26, static_cast<unsigned long>(clock.subseconds().count()), 6);
    // The buffer has no terminating NUL, so its length must be passed.
    out.write(text, sizeof text);
}

std::string_view sourceFileName(std::string_view file) noexcept {
    std::size_t end = file.size();
    while (end > 0) {
        const std::size_t last = file.find_last_not_of('/', end - 1);
        if (last == std::string_view::npos) break;
        const std::size_t slash = file.find_last_of('/', last);
        const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view name = file.substr(begin, last + 1 - begin);
        if (name != ".") return name;
        // Skips a "." component and searches further left: "a/b/./" gives "b".
        end = begin;
    }
    if (!file.empty() && file.front() == '/') return "/";
    return {};
}

std::optional<Severity> lineSeverity(std::string_view line) noexcept {
    for (const auto& [severity, name] : SeverityReflectionInfo::values) {
        // The length test must come first: it keeps the index and both substr calls in range, even
        // for an empty line.
        if (line.size() > name.size() + 2 && line[0] == '[' && line.substr(1, name.size()) == name &&
            line.substr(1 + name.size(), 2) == ": ")
            return severity;
    }
    return std::nullopt;
}

}  // namespace logging
