#pragma once
// The rate-limit silence the reporting service asks for. One atomic time (milliseconds since
// the Unix epoch) until which the client posts nothing; any thread may read or replace it
// without a lock. A later instruction replaces an earlier one, even a shorter one.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace sentry::details {

class Backoff {
public:
    // True while the stored time has not passed (stored time >= now).
    bool shouldBackoff() const;
    // Silence for `seconds` from now.
    void setBackOff(std::int64_t seconds);
    void reset();
    // Whole seconds left, rounded up; 0 once the time has passed.
    std::int64_t getRemainingBackoffInSeconds() const;

private:
    std::atomic<std::int64_t> until_{0};
};

// The longest silence the client accepts from one answer: a day.
constexpr std::int64_t maxBackoffSeconds = 86400;
// The silence when the answer gives no readable time.
constexpr std::int64_t defaultBackoffSeconds = 60;

// The seconds of silence that a rate-limit answer with these response headers asks for, read
// from the header named exactly "retry-after" as a decimal number of seconds, rounded to the
// nearest second and clamped to 0..maxBackoffSeconds. A missing, blank or unreadable value
// (no number at its start, or NaN) gives defaultBackoffSeconds.
std::int64_t retryAfterSeconds(const std::map<std::string, std::string>& responseHeaders);

}  // namespace sentry::details
