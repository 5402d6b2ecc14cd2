// Collects the lines written to the process's log while it exists (and only those), for one test.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logging/Log.h"

namespace sentry::test {

class LogCapture {
public:
    LogCapture() : state_(std::make_shared<State>()) {
        // Lines kept from before (static initialisation included) are replayed into whatever
        // handler comes first; let them go elsewhere.
        logging::setLogHandler([](std::string_view) {});
        std::weak_ptr<State> weak = state_;
        logging::setLogHandler([weak](std::string_view line) {
            if (auto state = weak.lock()) {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->lines.emplace_back(line);
            }
        });
    }
    ~LogCapture() { logging::setLogHandler([](std::string_view) {}); }

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->lines;
    }
    // The lines whose text, after the line head, is exactly `message`.
    std::vector<std::string> withMessage(const std::string& message) const {
        std::vector<std::string> found;
        for (const std::string& line : lines())
            if (line.size() >= message.size() + 2 && line.compare(line.size() - message.size(), message.size(), message) == 0 &&
                line.compare(line.size() - message.size() - 2, 2, "] ") == 0)
                found.push_back(line);
        return found;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> state_;
};

}  // namespace sentry::test
