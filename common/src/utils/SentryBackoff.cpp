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
    // Out of range: an exponent with a minus sign underflows, anything else overflows.
    const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
    const size_t exponent = number.find_first_of("eE");
    const bool negative = number.front() == '-';
    if (exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-')
        return negative ? -0.0 : 0.0;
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
