#pragma once
// Stand-in for Foundation's child process (NSTask): a program started by its own path (no PATH
// search) with arguments and a working folder, optionally waited for. A start that fails is an
// error code from `launch`, never a crash or an exception. After `waitUntilExit`, a child that
// ended by a signal reports `UncaughtSignal` with the signal number as status, so it never
// looks like a clean exit. The child inherits the environment, with the variables given to
// `setEnvironmentAdditions` set on top of it, and only the standard descriptors (0, 1, 2); it
// starts with SIGPIPE and SIGCHLD at their defaults.
//
// Waiting needs SIGCHLD not to be ignored in this process (an ignored SIGCHLD reaps children
// unasked, and their status is lost: it then reads -1).
#include <sys/types.h>

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kelmor::platform::frameworks {

enum class TerminationReason {
    Exit = 1,
    UncaughtSignal = 2,
};

class Task {
public:
    Task() = default;
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    void setLaunchPath(std::string path) { launchPath_ = std::move(path); }
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    void setCurrentDirectoryPath(std::string folder) { currentDirectory_ = std::move(folder); }
    // (name, value) pairs; a name given here replaces the inherited value.
    void setEnvironmentAdditions(std::vector<std::pair<std::string, std::string>> variables) {
        environment_ = std::move(variables);
    }

    const std::string& launchPath() const { return launchPath_; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    const std::string& currentDirectoryPath() const { return currentDirectory_; }

    // Starts the child once; a second call answers `operation_not_permitted`.
    std::error_code launch();
    // Blocks until the child has ended; returns at once when it never started or was reaped.
    void waitUntilExit();

    bool isRunning();
    pid_t processIdentifier() const { return pid_; }
    // Valid after the child has ended: the exit status, or the signal number for a signal.
    int terminationStatus() const { return status_; }
    TerminationReason terminationReason() const { return reason_; }
    // True only for a child that ended through exit with status 0.
    bool succeeded() const { return finished_ && reason_ == TerminationReason::Exit && status_ == 0; }

private:
    void record(int waitStatus);

    std::string launchPath_;
    std::vector<std::string> arguments_;
    std::string currentDirectory_;
    std::vector<std::pair<std::string, std::string>> environment_;
    pid_t pid_ = 0;
    bool launched_ = false;
    bool finished_ = false;
    int status_ = -1;
    TerminationReason reason_ = TerminationReason::Exit;
};

} // namespace kelmor::platform::frameworks
