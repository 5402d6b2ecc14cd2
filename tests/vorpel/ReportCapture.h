// Collects what the code under test logs and reports as error events while one test runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/src/utils/RecordSink.h"
#include "logging/Log.h"

namespace testsupport {

class ReportCapture {
public:
    ReportCapture() : state_(std::make_shared<State>()) {
        std::shared_ptr<State> state = state_;
        logging::setLogHandler([state](std::string_view line) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->lines.emplace_back(line);
        });
        clear();  // lines of earlier tests are replayed into a new handler
        previousSink_ = sentry::installRecordSink(std::make_shared<EventSink>(state_));
    }
    ~ReportCapture() {
        sentry::installRecordSink(previousSink_);
        logging::resetLogHandler();
    }

    void clear() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->lines.clear();
        state_->events.clear();
    }

    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->events;
    }

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->lines;
    }

    // The manifest parse reports of the log, each from "Error parsing manifest: " on.
    std::vector<std::string> parseErrors() const { return suffixesFrom(lines(), "Error parsing manifest: "); }
    std::vector<std::string> parseErrorEvents() const { return suffixesFrom(events(), "Error parsing manifest: "); }

    static std::vector<std::string> suffixesFrom(const std::vector<std::string>& texts, std::string_view marker) {
        std::vector<std::string> found;
        for (const std::string& text : texts) {
            const std::size_t at = text.find(marker);
            if (at != std::string::npos) found.push_back(text.substr(at));
        }
        return found;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
        std::vector<std::string> events;
    };

    class EventSink : public sentry::RecordSink {
    public:
        explicit EventSink(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void captureError(const std::string& text) override {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->events.push_back(text);
        }
        void addBreadCrumb(sentry::details::SentryBreadCrumb&&) override {}
        std::string filter(const std::string& text) override { return text; }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
    std::shared_ptr<sentry::RecordSink> previousSink_;
};

}  // namespace testsupport
