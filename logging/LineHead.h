#pragma once
// The two variable parts of a line head, for the log streams and for the record builders whose
// heads must read the same. Composed without the general-purpose machinery (a formatting stream
// per time stamp, a parsed path per file name), since every line pays for them. Each gives
// exactly the text the general form gives:
//  - writeUtcTime: date::format("%F %T", time), "YYYY-MM-DD HH:MM:SS.ffffff";
//  - sourceFileName: the last component of the file as a Unixy path (runs of '/' count as one,
//    "." is no component), or its root ("/" or nothing) when it has none.
#include <chrono>
#include <optional>
#include <ostream>
#include <string_view>

#include "logging/Severity.h"

namespace logging {

using LineTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

void writeUtcTime(std::ostream& out, LineTime time);

// A view into `file`, or the static text "/"; valid as long as `file` is.
std::string_view sourceFileName(std::string_view file) noexcept;

// The severity that a finished line's head names ("[Warning: ..." gives Warning); none for a
// line that does not begin with a head of a known severity.
std::optional<Severity> lineSeverity(std::string_view line) noexcept;

}  // namespace logging
