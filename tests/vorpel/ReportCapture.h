// Collects what the code under test logs and reports as error events while one test runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/record_sink_capture.h"

namespace testsupport {

class ReportCapture {
public:
    void clear() {
        log_.clear();
        sink_.clear();
    }

    std::vector<std::string> events() const { return sink_.events(); }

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
    kelmor_test::LogCapture log_;
    kelmor_test::RecordSinkCapture sink_;
};

}  // namespace testsupport
