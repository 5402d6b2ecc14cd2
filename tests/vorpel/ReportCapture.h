// Collects what the code under test logs and reports as error events while one test runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/src/utils/RecordSink.h"
#include "tests/fixtures/log_capture.h"

namespace testsupport {

class ReportCapture {
public:
    ReportCapture() : events_(std::make_shared<Events>()) {
        previousSink_ = sentry::installRecordSink(std::make_shared<EventSink>(events_));
    }
    ~ReportCapture() { sentry::installRecordSink(previousSink_); }

    void clear() {
        log_.clear();
        std::lock_guard<std::mutex> lock(events_->mutex);
        events_->texts.clear();
    }

    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> lock(events_->mutex);
        return events_->texts;
    }

    std::vector<std::string> lines() const { return log_.lines(); }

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
    struct Events {
        std::mutex mutex;
        std::vector<std::string> texts;
    };

    class EventSink : public sentry::RecordSink {
    public:
        explicit EventSink(std::shared_ptr<Events> events) : events_(std::move(events)) {}
        void captureError(const std::string& text) override {
            std::lock_guard<std::mutex> lock(events_->mutex);
            events_->texts.push_back(text);
        }
        void addBreadCrumb(sentry::details::SentryBreadCrumb&&) override {}
        std::string filter(const std::string& text) override { return text; }

    private:
        std::shared_ptr<Events> events_;
    };

    kelmor_test::LogCapture log_;
    std::shared_ptr<Events> events_;
    std::shared_ptr<sentry::RecordSink> previousSink_;
};

}  // namespace testsupport
