// The hand-composed parts of a line head against the general forms they stand in for: the
// calendar library's "%F %T" and the last component of a parsed Unixy path.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>

#include <date/date.h>

#include "filesystem/path.h"
#include "logging/LineHead.h"
#include "logging/LogStream.h"

namespace {

using logging::LineTime;
using std::chrono::microseconds;

std::string handWritten(LineTime time) {
    std::ostringstream out;
    logging::writeUtcTime(out, time);
    return out.str();
}

LineTime at(date::year_month_day day, std::chrono::hours h, std::chrono::minutes m, std::chrono::seconds s,
            microseconds us) {
    return LineTime(date::sys_days(day)) + h + m + s + us;
}

TEST(LineHead, TimeMatchesTheCalendarLibraryAtEdges) {
    using namespace date::literals;
    using namespace std::chrono_literals;
    const LineTime cases[] = {
        LineTime(),                                            // the epoch
        LineTime() - 1us,                                      // just before it
        at(1969_y / 1 / 1, 0h, 0min, 0s, 0us),                 // before the epoch, whole day
        at(1999_y / 12 / 31, 23h, 59min, 59s, 999999us),       // year end
        at(2000_y / 1 / 1, 0h, 0min, 0s, 1us),                 // year start
        at(2000_y / 2 / 29, 12h, 0min, 0s, 0us),               // leap day of a 400th year
        at(2024_y / 2 / 29, 23h, 59min, 59s, 999999us),        // leap day, last microsecond
        at(2024_y / 3 / 1, 0h, 0min, 0s, 0us),                 // the day after it
        at(2100_y / 2 / 28, 23h, 59min, 59s, 999999us),        // 2100 has no leap day
        at(2100_y / 3 / 1, 0h, 0min, 0s, 0us),
        at(2026_y / 12 / 31, 9h, 5min, 7s, 10us),              // single digits padded
        at(0_y / 1 / 1, 0h, 0min, 0s, 0us),                    // first four-digit year
        at(9999_y / 12 / 31, 23h, 59min, 59s, 999999us),       // last four-digit year
        at(10000_y / 1 / 1, 0h, 0min, 0s, 0us),                // five digits: library spelling
        at(date::year(-1) / 12 / 31, 23h, 59min, 59s, 999999us),  // negative year: likewise
        LineTime(microseconds(1'000'000'000'000'000)),         // far ahead of now
    };
    for (const LineTime time : cases) {
        EXPECT_EQ(handWritten(time), date::format("%F %T", time)) << time.time_since_epoch().count();
    }
}

TEST(LineHead, TimeMatchesTheCalendarLibraryAcrossCenturies) {
    // A stride that is no whole number of seconds, minutes or days visits every field value.
    const microseconds stride(86'400'000'000LL * 367 / 7 + 123'457);
    LineTime time = LineTime() - stride * 20'000;
    for (int i = 0; i < 40'000; ++i, time += stride) {
        ASSERT_EQ(handWritten(time), date::format("%F %T", time)) << time.time_since_epoch().count();
    }
}

TEST(LineHead, SourceFileNameIsTheLastComponentOfTheParsedPath) {
    const char* const cases[] = {
        "/src/app/Widget.cpp", "Widget.cpp", "app/Widget.cpp", "/src//app///Widget.cpp", "src/app/",
        "src/app//", "src/app/.", "src/app/./", "src/./.", "src/..", "..", ".", "./", "/.", "/",
        "//", "", "/./.", "a", "/a",
    };
    for (const char* file : cases) {
        const auto parsed = kelmor::filesystem::path::fromUnixyPath(std::string(file));
        const std::string expected = parsed.components.empty() ? parsed.root : parsed.components.back();
        EXPECT_EQ(std::string(logging::sourceFileName(file)), expected) << '"' << file << '"';
    }
}

TEST(LineHead, TheSeverityOfALineIsReadFromItsHead) {
    using logging::Severity;
    const struct {
        std::string line;
        std::optional<Severity> severity;
    } cases[] = {
        {logging::LogStream(Severity::Info, "a.cpp", 1).str() + "text", Severity::Info},
        {logging::LogStream(Severity::Warning, "a.cpp", 1).str(), Severity::Warning},
        {logging::LogStream(Severity::Error, "a.cpp", 1).str() + "[Info: x", Severity::Error},
        {logging::LogStream(static_cast<Severity>(7), "a.cpp", 1).str(), std::nullopt},
        {"[Error:", std::nullopt},
        {"[Errors: 2020", std::nullopt},
        {"Error: at the start", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(logging::lineSeverity(c.line), c.severity) << '"' << c.line << '"';
}

}  // namespace
