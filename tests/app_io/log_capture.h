/*
 * Installs a log handler that appends each line to a list, which tests then search by substring. A
 * mutex guards the list, since lines may arrive from other threads.
 */
#pragma once
// Collects the process's log lines for one test.
#include "logging/Log.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class LogCapture {
public:
    LogCapture() {
        logging::setLogHandler([this](std::string_view line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    // The handler holds `this`, so it must be replaced before the members go. The replacement
    // discards lines; an earlier handler is not restored.
    ~LogCapture() { logging::setLogHandler([](std::string_view) {}); }

    // Lines that contain `text`.
    std::vector<std::string> containing(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> found;
        std::copy_if(lines_.begin(), lines_.end(), std::back_inserter(found),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
        return found;
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
