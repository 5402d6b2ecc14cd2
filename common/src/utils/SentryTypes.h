#pragma once
// Severities and breadcrumb categories of error reports, with the texts the reporting service
// receives for them. The tables are made on first use and never change; every enumerator has
// an entry.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace sentry::details {

enum class Severity : std::int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3, Exception = 4 };

// The names of the severities as the builders print them in a record's head.
struct SeverityReflectionInfo {
    static constexpr std::array<std::pair<Severity, std::string_view>, 5> values{{
        {Severity::Debug, "Debug"},
        {Severity::Info, "Info"},
        {Severity::Warning, "Warning"},
        {Severity::Error, "Error"},
        {Severity::Exception, "Exception"},
    }};

    static constexpr std::string_view nameOf(Severity severity) noexcept {
        for (const auto& [value, name] : values)
            if (value == severity) return name;
        return "INVALID";
    }
};

// The breadcrumb categories; each enumerator is spelt as the text the service receives.
enum class Category : std::int32_t {
    startup = 0,
    shutdown = 1,
    auth = 2,
    messaging = 3,
    game = 4,
    network = 5,
    analytics = 6,
    product = 7,
    skins = 8,
    thread = 9,
    modeldata = 10,
    config = 11,
    vexalive = 12,
    test = 13,
    update = 14,
    file = 15,
    parsing = 16,
    orvalinthservices = 17,
};

// Severity to breadcrumb level ("debug" ... "exception").
const std::map<Severity, std::string>& severityMapping();
// Category to its text ("startup" ... "orvalinthservices").
const std::map<Category, std::string>& categoryMapping();

}  // namespace sentry::details

namespace sentry {
using details::Category;
using details::Severity;
}  // namespace sentry
