#pragma once
// The texts the console progress window writes, as pure functions of what it knows, so that
// their layout can be checked without a terminal.
//
// The redrawn line (a terminal):
//     [#########...............]  37.5%  Downloading update files...  1.2 MiB / 3.4 MiB
//     / Inspecting current version and preparing for update...
// The first while a percentage is known, the second (a spinner frame in front) while the phase
// has none. Byte counts appear only when known. The line is cut to `columns` - 1 characters,
// so the terminal never wraps it and a carriage return still reaches its start.
//
// Control characters of a status or title (a line end in a path, an escape sequence from a
// manifest) are shown as blanks: the window's own layout must not be changed by its texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

struct ByteCounts {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

struct LineState {
    bool indeterminate = false;
    double percent = 0.0;  // 0 to 100
    std::string status;
    std::optional<ByteCounts> bytes;
};

// "512 B", "1.5 KiB", "3.4 MiB", "2.0 GiB": one decimal from KiB on.
std::string formatByteCount(std::uint64_t bytes);

// "1.2 MiB / 3.4 MiB", or the received count alone when the total is unknown (0).
std::string formatByteCounts(const ByteCounts& counts);

// A percentage clamped to 0..100; NaN counts as 0.
double clampPercent(double percent);

// Control characters replaced by blanks.
std::string printable(std::string_view text);

// The redrawn line for `state`; `frame` picks the spinner character. `columns` 0 means the
// width is unknown and the line is not cut.
std::string progressLine(const LineState& state, unsigned frame, unsigned columns);

// The plain line for a tenth of the way reached, "40%" or "40%  1.2 MiB / 3.4 MiB".
std::string tenthLine(unsigned tenths, const std::optional<ByteCounts>& bytes);

}  // namespace console
