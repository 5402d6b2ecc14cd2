// Collects the breadcrumbs, error events and log lines the code under test makes while one
// capture exists, each kept with the facts a test checks: kind, severity, category, text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/record_sink_capture.h"

namespace apptest {

using Record = kelmor_test::SinkRecord;

class RecordCapture {
public:
    std::vector<Record> records() const { return sink_.records(); }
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
    kelmor_test::LogCapture log_;
    kelmor_test::RecordSinkCapture sink_;
};

// The severity word of a log line's head ("[Warning: ..."), or empty.
inline std::string lineSeverity(const std::string& line) {
    if (line.empty() || line[0] != '[') return {};
    return line.substr(1, line.find(':') - 1);
}

}  // namespace apptest
