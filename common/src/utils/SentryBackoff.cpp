#include "common/src/utils/SentryBackoff.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "common/src/utils/SentryUtils.h"

namespace sentry::details {

bool Backoff::shouldBackoff() const { return until_.load() >= millisSinceEpoch(); }

void Backoff::setBackOff(std::int64_t seconds) { until_.exchange(millisSinceEpoch() + seconds * 1000); }

void Backoff::reset() { until_.store(0); }

std::int64_t Backoff::getRemainingBackoffInSeconds() const {
    const std::int64_t left = until_.load() - millisSinceEpoch();
    return left < 0 ? 0 : (left + 999) / 1000;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// For an unsigned decimal number too large or too small for a double: whether it is too large.
// Its magnitude is the power of ten of its first non-zero digit plus its exponent, which is
// never near zero for a number out of range, so "0.000...01" and "1e-400" are both small.
bool beyondRangeIsLarge(std::string_view number) {
    constexpr std::int64_t saturated = std::int64_t{1} << 40;
    bool found = false;
    bool fraction = false;
    std::int64_t power = 0;
    size_t at = 0;
    for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at) {
        if (number[at] == '.') {
            fraction = true;
        } else if (!fraction) {
            if (found)
                ++power;
            else
                found = number[at] != '0';
        } else if (!found) {
            --power;
            found = number[at] != '0';
        }
    }
    std::int64_t exponent = 0;
    if (at + 1 < number.size()) {
        for (size_t digit = at + 1; digit < number.size(); ++digit)
            if (number[digit] >= '0' && number[digit] <= '9')
                exponent = std::min(saturated, exponent * 10 + (number[digit] - '0'));
        if (number[at + 1] == '-') exponent = -exponent;
    }
    return found && power + exponent >= 0;
}

// The number at the start of `text` (after blanks and an optional "+"), read the way a
// decimal strtod reads it but without regard to the locale. A number too large for a double
// reads as an infinity, one too small as zero; no number at all reads as nothing.
std::optional<double> leadingDecimal(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc()) return value;
    if (error != std::errc::result_out_of_range) return std::nullopt;
    const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
    const bool negative = number.front() == '-';
    if (!beyondRangeIsLarge(negative ? number.substr(1) : number)) return negative ? -0.0 : 0.0;
    const double infinity = std::numeric_limits<double>::infinity();
    return negative ? -infinity : infinity;
}

}  // namespace

std::int64_t retryAfterSeconds(const std::map<std::string, std::string>& responseHeaders) {
    const auto header = responseHeaders.find("retry-after");
    if (header == responseHeaders.end()) return defaultBackoffSeconds;
    const std::optional<double> value = leadingDecimal(header->second);
    if (!value || std::isnan(*value)) return defaultBackoffSeconds;
    // Clamped before rounding, so no answer can push the conversion out of range.
    const double clamped = std::clamp(*value, 0.0, static_cast<double>(maxBackoffSeconds));
    return static_cast<std::int64_t>(clamped + 0.5);
}

}  // namespace sentry::details
