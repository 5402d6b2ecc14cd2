// Collects the breadcrumbs, error events and log lines the code under test makes while one
// capture exists, each kept with the facts a test checks: kind, severity, category, text.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/src/utils/RecordSink.h"
#include "tests/fixtures/log_capture.h"

namespace apptest {

struct Record {
    std::string kind;      // "crumb" or "event"
    std::string level;     // the breadcrumb's level text ("info", "warning", "error"); empty for events
    std::string category;  // empty for events
    std::string text;      // the breadcrumb's message, or the event's whole text
};

class RecordCapture {
public:
    RecordCapture() : state_(std::make_shared<State>()) {
        previous_ = sentry::installRecordSink(std::make_shared<Sink>(state_));
    }
    ~RecordCapture() { sentry::installRecordSink(previous_); }
    RecordCapture(const RecordCapture&) = delete;
    RecordCapture& operator=(const RecordCapture&) = delete;

    std::vector<Record> records() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->records;
    }
    std::vector<std::string> lines() const { return log_.lines(); }

    // The records whose text ends with `message`; a record's text carries its line head.
    std::vector<Record> endingWith(std::string_view message) const {
        std::vector<Record> found;
        for (Record& record : records())
            if (record.text.size() >= message.size() &&
                record.text.compare(record.text.size() - message.size(), message.size(), message) == 0)
                found.push_back(std::move(record));
        return found;
    }
    // The log lines whose message (after the head) is exactly `message`.
    std::vector<std::string> linesWithMessage(std::string_view message) const { return log_.withMessage(message); }
    std::vector<std::string> linesContaining(std::string_view text) const { return log_.containing(text); }

private:
    struct State {
        std::mutex mutex;
        std::vector<Record> records;
    };

    class Sink : public sentry::RecordSink {
    public:
        explicit Sink(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void captureError(const std::string& text) override {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->records.push_back({"event", "", "", text});
        }
        void addBreadCrumb(sentry::details::SentryBreadCrumb&& crumb) override {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->records.push_back({"crumb", crumb.level.get(), crumb.category.get(), crumb.message.get()});
        }
        std::string filter(const std::string& text) override { return text; }

    private:
        std::shared_ptr<State> state_;
    };

    kelmor_test::LogCapture log_;
    std::shared_ptr<State> state_;
    std::shared_ptr<sentry::RecordSink> previous_;
};

// The severity word of a log line's head ("[Warning: ..."), or empty.
inline std::string lineSeverity(const std::string& line) {
    if (line.empty() || line[0] != '[') return {};
    return line.substr(1, line.find(':') - 1);
}

}  // namespace apptest
