#pragma once
// The documents that travel to the error-reporting service: one event with the breadcrumbs
// gathered so far, one breadcrumb, and the service's answer to a posted event. They are
// registered with the reflection layer, which reads and writes them as JSON under these keys.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reflection/StructField.h"

namespace sentry::details {

struct SentryBreadCrumb {
    REFLECTION_STRUCT(SentryBreadCrumb);
    REFLECTION_FIELD(level, std::string){"info"};
    REFLECTION_FIELD(timestamp, std::int64_t){0};
    REFLECTION_FIELD(message, std::string);
    REFLECTION_FIELD(category, std::string);
    REFLECTION_FIELD(type, std::string){"default"};

    SentryBreadCrumb() = default;
    // An empty breadcrumb stamped with the current time.
    SentryBreadCrumb(const std::string& levelText, const std::string& categoryText, const std::string& typeText);
};

struct SentryMessage {
    static constexpr std::size_t maxBreadCrumbs = 300;

    REFLECTION_STRUCT(SentryMessage);
    REFLECTION_FIELD(release, std::string);
    REFLECTION_FIELD(platform, std::string);
    REFLECTION_FIELD(event_id, std::string);
    REFLECTION_FIELD(culprit, std::string);
    REFLECTION_FIELD(timestamp, std::int64_t){0};
    REFLECTION_FIELD(message, std::optional<std::string>);
    REFLECTION_FIELD(tags, std::vector<std::vector<std::string>>);
    REFLECTION_FIELD(breadcrumbs, std::map<std::string, std::vector<SentryBreadCrumb>>);
    REFLECTION_FIELD(extra, std::map<std::string, std::string>);

    // Appends to breadcrumbs["values"], dropping the oldest beyond maxBreadCrumbs. Always true.
    bool addBreadCrumb(SentryBreadCrumb&& crumb);
    // New id and time stamp, no culprit or message; release and breadcrumbs stay.
    void resetAsNewEvent();
};

struct PostResponseBody {
    REFLECTION_STRUCT(PostResponseBody);
    REFLECTION_FIELD(id, std::string);
};

}  // namespace sentry::details

namespace sentry {
// Registers the three documents with the reflection layer (once; later calls do nothing).
void registerTypes();
}  // namespace sentry
