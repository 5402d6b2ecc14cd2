/*
 * Parses credits JSON into a temporary document, then appends to the target the entries whose name
 * and version it does not have yet, in reading order.
 */
#include <set>
#include <string_view>
#include <utility>

#include "plugin/Credits.h"
#include "reflection/Json.h"

void mergeCreditsInto(Credits& document, const char* json) {
    if (!json) return;
    // The reader's errors are not examined: whatever entries it produced are merged.
    reflection::json::ParseRootContext context("Ignored");
    Json::Value value = reflection::json::valueFromString(std::string_view(json), context);
    Credits read;
    reflection::json::deserialize(read, value, context);

    std::set<std::pair<std::string, std::string>> known;
    for (const LicenseInfo& entry : document.libraries) known.emplace(entry.name, entry.version);
    for (const LicenseInfo& entry : read.libraries) {
        // emplace also records the new pair, so a repeat within the same JSON is dropped too: zlib
        // 1.2 listed twice is added once.
        if (known.emplace(entry.name, entry.version).second) document.libraries.push_back(entry);
    }
}
