#pragma once
// The destination of finished log lines: one mutex and one line handler, held only through
// shared ownership by `LogHandle`s.
//
// Until a real handler is installed the system keeps every line in memory, in arrival order;
// installing a handler replays those lines into it first. The handler is always called with the
// mutex held, so lines never interleave; it must not log itself. A handler that is empty (not
// callable) makes the system keep lines in memory again until a callable one is installed.
// A handler that throws loses the line it was given; nothing is thrown to the logging caller.
//
// `LogHandle` crosses the plug-in boundary as a pointer (see logging::share), so a module that
// adopts one must be built with these very definitions and the same standard library.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace logging {

using LineHandler = std::function<void(std::string_view)>;

class LogSystem {
public:
    // Starts with the buffering handler installed.
    LogSystem();
    LogSystem(const LogSystem&) = delete;
    LogSystem& operator=(const LogSystem&) = delete;

    // Swaps `handler` in (the previous one is destroyed) and, under the same lock, hands it
    // every kept line in order, emptying the store.
    void setHandler(LineHandler handler);

    // Like setHandler, but destroys the previous handler first and calls `make` for the new one,
    // all under the lock. For a handler whose making acts on the destination the previous one
    // writes to (a log file opened again with truncation): no line of the previous handler can
    // land after that act. When `make` throws, lines are kept in memory as with an empty handler.
    void setHandlerMadeBy(const std::function<LineHandler()>& make);

    // Hands one finished line (without a line end) to the handler. Dropped once the process's
    // log handle has been destroyed.
    void output(std::string_view line);

private:
    void keep(std::string_view line);
    // Hands the kept lines to the current handler, if it is callable; called with the lock held.
    void replayKept();

    std::mutex mutex_;
    LineHandler handler_;
    std::vector<std::string> keptLines_;
};

class LogHandle {
public:
    // Makes a new log system with the buffering handler.
    LogHandle();
    LogHandle(const LogHandle&) = default;
    // Shares the other handle's log system.
    LogHandle& operator=(const LogHandle&) = default;
    ~LogHandle() = default;

    explicit operator bool() const noexcept { return static_cast<bool>(system_); }
    LogSystem* operator->() const noexcept { return system_.get(); }

private:
    std::shared_ptr<LogSystem> system_;
};

}  // namespace logging
