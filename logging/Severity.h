#pragma once
// Severity of a log line and its printed names. Debug lines are never written; a value outside
// the table prints as "INVALID" (a line can still carry such a value when a caller casts one).
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace logging {

enum class Severity : std::int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The name of every severity value, as it appears in a line head.
struct SeverityReflectionInfo {
    static constexpr std::array<std::pair<Severity, std::string_view>, 4> values{{
        {Severity::Debug, "Debug"},
        {Severity::Info, "Info"},
        {Severity::Warning, "Warning"},
        {Severity::Error, "Error"},
    }};

    static constexpr std::string_view nameOf(Severity severity) noexcept {
        for (const auto& [value, name] : values) {
            if (value == severity) return name;
        }
        return "INVALID";
    }
};

}  // namespace logging
