/*
 * Puts a recording sink and a log handler in place before each test and takes them out afterwards.
 * Both write to the same object under its mutex, which lets a test compare records with log lines.
 */
#pragma once
// Captures what the builders record and what they log, in one shared order, for the length of
// one test.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/src/utils/RecordSink.h"
#include "logging/Log.h"

namespace sentry::test {

struct CapturingSink : RecordSink {
    void captureError(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(text);
        sequence.push_back("event:" + text);
    }
    void addBreadCrumb(details::SentryBreadCrumb&& crumb) override {
        std::lock_guard<std::mutex> lock(mutex);
        // The text has to be read before the next line moves the breadcrumb away.
        sequence.push_back("crumb:" + crumb.message.get());
        crumbs.push_back(std::move(crumb));
    }
    std::string filter(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        // An empty search text would match at every position, so it means that nothing is
        // filtered.
        if (filterFrom.empty()) return text;
        std::string out = text;
        for (size_t at = out.find(filterFrom); at != std::string::npos; at = out.find(filterFrom, at + 1))
            out.replace(at, filterFrom.size(), "[filtered]");
        return out;
    }

    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<details::SentryBreadCrumb> crumbs;
    std::vector<std::string> lines;
    std::vector<std::string> sequence;  // records and log lines, in the order they happened
    std::string filterFrom;
};

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink = std::make_shared<CapturingSink>();
        previous = installRecordSink(sink);
        // The handler holds a weak pointer, so it neither keeps the sink alive nor touches it once
        // it is gone.
        std::weak_ptr<CapturingSink> weak = sink;
        logging::setLogHandler([weak](std::string_view line) {
            if (auto s = weak.lock()) {
                std::lock_guard<std::mutex> lock(s->mutex);
                s->lines.emplace_back(line);
                s->sequence.push_back("line:" + std::string(line));
            }
        });
    }
    void TearDown() override {
        // The handler is replaced before the sink, so later lines no longer reach this test's
        // lists.
        logging::setLogHandler([](std::string_view) {});
        installRecordSink(previous);
    }

    std::shared_ptr<CapturingSink> sink;
    std::shared_ptr<RecordSink> previous;
};

}  // namespace sentry::test
