#include "logging/LogSystem.h"

#include "logging/ProcessLog.h"

namespace logging {

LogSystem::LogSystem() {
    setHandler([this](std::string_view line) { keep(line); });
}

void LogSystem::keep(std::string_view line) {
    keptLines_.emplace_back(line);
}

void LogSystem::setHandler(LineHandler handler) {
    std::lock_guard lock(mutex_);
    handler_.swap(handler);
    replayKept();
}

void LogSystem::setHandlerMadeBy(const std::function<LineHandler()>& make) {
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
    try {
        handler_ = make();
    } catch (...) {
        // Without a handler the lines are kept for the next one.
    }
    replayKept();
}

void LogSystem::replayKept() {
    if (!handler_) return;
    std::vector<std::string> replay;
    replay.swap(keptLines_);
    for (const std::string& line : replay) {
        try {
            handler_(line);
        } catch (...) {
            // A failing handler loses this line; the others still go out.
        }
    }
}

void LogSystem::output(std::string_view line) {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    try {
        std::lock_guard lock(mutex_);
        if (handler_) {
            handler_(line);
        } else {
            keep(line);
        }
    } catch (...) {
        // Logging never fails its caller.
    }
}

LogHandle::LogHandle() : system_(std::make_shared<LogSystem>()) {}

}  // namespace logging
