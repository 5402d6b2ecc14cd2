/*
 * Keeps the texts to be masked in one locked list and runs outgoing text through it.
 */
#include "common/src/utils/SentryBlacklist.h"

#include <algorithm>

#include "common/src/utils/SentryUtils.h"

namespace sentry::details {

namespace {
constexpr size_t minimumEntryLength = 4;
}

std::string Blacklist::add(const std::string& text) {
    if (text.size() < minimumEntryLength) return text;
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding a listed text again changes nothing, so repeated calls don't lengthen every later
    // filtering.
    if (std::find(entries_.begin(), entries_.end(), text) != entries_.end()) return text;
    entries_.push_back(text);
    // For example, C:\tmp is also listed as C:\\tmp; a text without backslashes comes out equal
    // and gets one entry.
    std::string escaped = replaceAll(text, "\\", "\\\\");
    if (escaped != text) entries_.push_back(std::move(escaped));
    return text;
}

std::string Blacklist::filter(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return filterBlacklistedString(text, entries_, "...");
}

}  // namespace sentry::details
