#pragma once
// Small helpers of the error reports: event identifiers, clock readings, text replacement.

#include <cstdint>
#include <string>
#include <vector>

namespace sentry {

// 32 lower-case hexadecimal digits, "4" at position 12, every other digit drawn afresh.
std::string generateId();
// System clock, whole seconds / milliseconds since the Unix epoch (truncated).
std::int64_t secondsSinceEpoch();
std::int64_t millisSinceEpoch();
// Every match of `from` replaced by `to`, searching on behind each replacement; an empty
// `from` leaves the text unchanged.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to);
// replaceAll(current, entry, replacement) for each blacklist entry in order.
std::string filterBlacklistedString(const std::string& text, std::vector<std::string> blacklist,
                                    const std::string& replacement);

}  // namespace sentry
