// A progress window that records every call, in order, as text: "show", "setProgress(42.5)",
// "setTitle(Updating...)", "setStatus()", "setIndeterminate(true)". Calls may come from any
// thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "application/TerminalLine.h"
#include "application/TransferCounts.h"
#include "application/Window.h"

namespace kelmor_test {

class RecordingWindow : public Window {
public:
    void setProgress(double percent) override {
        std::ostringstream text;
        text << "setProgress(" << percent << ")";
        record(text.str());
    }
    void setTitle(std::string title) override { record("setTitle(" + title + ")"); }
    void setStatus(std::string status) override { record("setStatus(" + status + ")"); }
    void show() override { record("show"); }
    void setIndeterminate(bool indeterminate) override {
        record(std::string("setIndeterminate(") + (indeterminate ? "true" : "false") + ")");
    }

    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }
    // The calls that begin with `prefix`, such as "setTitle(".
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (std::string& call : calls())
            if (call.rfind(prefix, 0) == 0) found.push_back(std::move(call));
        return found;
    }

protected:
    void record(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A recording window with the optional faces too: "setTransferred(10/40)", "clearTransferred",
// "endLine".
class RecordingConsole : public RecordingWindow, public TransferCounts, public TerminalLine {
public:
    void setTransferred(std::uint64_t received, std::uint64_t total) override {
        record("setTransferred(" + std::to_string(received) + "/" + std::to_string(total) + ")");
    }
    void clearTransferred() override { record("clearTransferred"); }
    void endLine() override { record("endLine"); }
};

}  // namespace kelmor_test
