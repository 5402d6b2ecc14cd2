/*
 * Builds the console's progress texts from plain values, without reading or writing a terminal. A
 * redrawn line starts with a bar or a spinner, followed by the status and the byte counts, and is
 * cut to the width as the last step. Statuses pass through printable() before they are joined in,
 * so the cut counts what will really be shown.
 */
#include "application/updater/ConsoleLine.h"

#include <cmath>
#include <cstdio>

namespace console {
namespace {

constexpr unsigned kBarWidth = 24;
constexpr std::string_view kSpinner = "|/-\\";

// UTF-8 continuation bytes have the form 10xxxxxx. In C3 A9 (é) the second byte masks to 0x80 and
// the first to 0xC0, so just the first starts a character.
bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Cuts after `limit` characters, counting each UTF-8 sequence once and never splitting one.
std::string cut(std::string text, unsigned limit) {
    unsigned characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isUtf8Continuation(static_cast<unsigned char>(text[i]))) continue;
        // The cut falls at the start of the first character too many. With limit 2, "aéb" is cut
        // at byte 3, before the b, and keeps é whole.
        if (characters++ == limit) {
            text.resize(i);
            break;
        }
    }
    return text;
}

std::string bar(double percent) {
    // Needs a percentage from 0 to 100, or the replacement below would run over the closing
    // bracket. 37.5 fills 9 of 24 cells; 99.9 gives 23.97, cut to 23, so the bar is full only at
    // 100.
    const auto filled = static_cast<unsigned>(percent / 100.0 * kBarWidth);
    std::string text(kBarWidth + 2, '.');
    text.front() = '[';
    text.back() = ']';
    text.replace(1, filled, filled, '#');
    return text;
}

std::string percentText(double percent) {
    char text[16];
    // The fixed width makes " 37.5%" and "100.0%" equally long, so the status beside it does not
    // shift.
    std::snprintf(text, sizeof text, "%5.1f%%", percent);
    return text;
}

}  // namespace

std::string formatByteCount(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    // Divided once already, so unit 0 is KiB: 1536 bytes give "1.5 KiB". Values past the last unit
    // stay in TiB.
    double value = static_cast<double>(bytes) / 1024.0;
    unsigned unit = 0;
    // Rounded to one decimal, 1023.96 KiB would print as "1024.0 KiB"; it is 1.0 MiB.
    while (value >= 1023.95 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string formatByteCounts(const ByteCounts& counts) {
    if (counts.total == 0) return formatByteCount(counts.received);
    return formatByteCount(counts.received) + " / " + formatByteCount(counts.total);
}

double clampPercent(double percent) {
    // NaN compares false with everything and would slip through both range tests, so it is tested
    // by name.
    if (std::isnan(percent) || percent < 0.0) return 0.0;
    return percent > 100.0 ? 100.0 : percent;
}

std::string printable(std::string_view text) {
    std::string out(text);
    // The size is read anew on each pass because a two-byte control shrinks to one blank: C2 9B
    // becomes a single space.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out[i] = ' ';
        } else if (byte == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
            // A C1 control (U+0080 to U+009F), which some terminals read as the start of a command.
            out.replace(i, 2, " ");
        }
    }
    return out;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "text" + std::string temporaries.
std::string progressLine(const LineState& state, unsigned frame, unsigned columns) {
    std::string line;
    if (state.indeterminate) {
        // The remainder keeps any frame number in range: frame 5 shows the second character, a
        // slash.
        line.push_back(kSpinner[frame % kSpinner.size()]);
        if (!state.status.empty()) line.append(" ").append(printable(state.status));
    } else {
        const double percent = clampPercent(state.percent);
        line.append(bar(percent)).append(" ").append(percentText(percent));
        if (!state.status.empty()) line.append("  ").append(printable(state.status));
    }
    if (state.bytes) line.append("  ").append(formatByteCounts(*state.bytes));
    // The byte counts stand last and are therefore the first to go on a narrow terminal. One
    // column leaves an empty line.
    return columns == 0 ? line : cut(std::move(line), columns - 1);
}

std::string tenthLine(unsigned tenths, const std::optional<ByteCounts>& bytes) {
    std::string line = std::to_string(tenths * 10) + "%";
    if (bytes) line.append("  ").append(formatByteCounts(*bytes));
    return line;
}

}  // namespace console
