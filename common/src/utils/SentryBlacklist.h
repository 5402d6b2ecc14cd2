#pragma once
// Texts that must never reach the reporting service. Every record's text is filtered through
// the list before it is kept or sent; each occurrence of an entry becomes "...". Any thread
// may add or filter; the list's lock is held for the whole filtering and for nothing else.

#include <mutex>
#include <string>
#include <vector>

namespace sentry::details {

class Blacklist {
public:
    // Adds `text` (4 characters or more; shorter texts would blank out ordinary words) and, when
    // it holds backslashes, its form with each backslash doubled, as it appears in JSON and
    // escaped paths. Returns `text` unchanged.
    std::string add(const std::string& text);
    // `text` with every occurrence of every entry, in the order added, replaced by "...".
    std::string filter(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

}  // namespace sentry::details
