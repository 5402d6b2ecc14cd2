// Runs the updater executable while watching its steps from outside, and kills it with SIGKILL
// at the n-th step. No hook in the program: the steps are what it shows anyway.
//   - a download: a file created, or closed after writing, in the staging folder (inotify);
//   - an operation: its line in the log, which the test reads through a FIFO in place of the
//     log file ("CopyFile(", "DeleteFile(", "Mklink(", "Mkdir(", "Rmdir(", "SetPermissions(",
//     "Decompress(");
//   - the clean-up: the status line "Cleaning up..." on standard output (a pipe);
//   - the version file: the log line written just before it is opened.
// The kill lands while the step runs or just after: the program goes on between writing the
// line and the signal's arrival, so `StepRun::stepsSeen` tells how far it really got.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace kelmor_test {

struct StepRun {
    bool started = false;  // false when the watch itself could not be set up
    int exitStatus = -1;  // -1 when killed or not started
    bool killed = false;
    bool timedOut = false;  // killed because it ran past `StepWatch::timeLimit`
    int stepsSeen = 0;
    std::vector<std::string> steps;  // what each step was, in order
    std::string output;
    std::string log;  // the log file's lines
};

class StepWatch {
public:
    static constexpr int kNever = 0;
    // A run still going after this long is killed and counts as timed out.
    std::chrono::seconds timeLimit{300};

    // `logFile` becomes a FIFO for the run; `staging` is made when missing so it can be watched.
    StepRun run(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder,
                const std::filesystem::path& logFile, const std::filesystem::path& staging, int killAt) {
        StepRun result;
        std::error_code ignored;
        std::filesystem::create_directories(logFile.parent_path(), ignored);
        std::filesystem::remove(logFile, ignored);
        // Made here only to be watched: when the run leaves it empty it goes again.
        const bool madeStaging = std::filesystem::create_directories(staging, ignored);
        if (::mkfifo(logFile.c_str(), 0600) != 0) return result;
        const int log = ::open(logFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(watch, staging.c_str(), IN_CREATE | IN_CLOSE_WRITE);
        int out[2];
        if (log < 0 || watch < 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            if (log >= 0) ::close(log);
            if (watch >= 0) ::close(watch);
            return result;
        }
        const pid_t pid = spawn(arguments, workingFolder, out[1]);
        ::close(out[1]);
        result.started = pid > 0;
        if (pid > 0) watchUntilExit(pid, log, watch, out[0], killAt, result);
        ::close(out[0]);
        ::close(watch);
        ::close(log);
        std::filesystem::remove(logFile, ignored);
        if (madeStaging && std::filesystem::is_empty(staging, ignored)) std::filesystem::remove(staging, ignored);
        return result;
    }

private:
    static pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& folder, int out) {
        std::vector<std::string> copy = arguments;
        std::vector<char*> argv;
        for (std::string& argument : copy) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, copy.front().c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    static bool isOperationLine(const std::string& line) {
        return stepText(line) != std::string::npos;
    }

    // Where the step's own text starts in a log line, or npos.
    static std::size_t stepText(const std::string& line) {
        for (const char* kind : {"CopyFile(", "DeleteFile(", "Mklink(", "Mkdir(", "Rmdir(", "SetPermissions(",
                                 "Decompress(", "Vorpel update succeeded, writing version file"})
            if (const std::size_t at = line.find(kind); at != std::string::npos) return at;
        return std::string::npos;
    }

    void step(const std::string& what, pid_t pid, int killAt, StepRun& result) {
        result.steps.push_back(what);
        if (++result.stepsSeen == killAt && !result.killed) {
            ::kill(pid, SIGKILL);
            result.killed = true;
        }
    }

    // Splits what arrived on `fd` into lines; false at its end.
    static bool readLines(int fd, std::string& pending, std::vector<std::string>& lines) {
        char buffer[8192];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        pending.append(buffer, static_cast<size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        return true;
    }

    void watchUntilExit(pid_t pid, int log, int watch, int out, int killAt, StepRun& result) {
        std::string logPending, outPending;
        bool outOpen = true;
        const auto deadline = std::chrono::steady_clock::now() + timeLimit;
        for (;;) {
            if (!result.timedOut && std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                result.timedOut = true;
            }
            pollfd fds[3] = {{watch, POLLIN, 0}, {log, POLLIN, 0}, {out, outOpen ? short(POLLIN) : short(0), 0}};
            ::poll(fds, 3, 50);
            if (fds[0].revents & POLLIN) readWatch(watch, pid, killAt, result);
            std::vector<std::string> lines;
            if (fds[1].revents & (POLLIN | POLLHUP)) readLines(log, logPending, lines);
            takeLogLines(lines, pid, killAt, result);
            lines.clear();
            if (outOpen && (fds[2].revents & (POLLIN | POLLHUP))) outOpen = readLines(out, outPending, lines);
            for (const std::string& line : lines) {
                result.output += line + "\n";
                if (line == "Cleaning up...") step("clean-up", pid, killAt, result);
            }
            int status = 0;
            if (!outOpen && ::waitpid(pid, &status, 0) == pid) {
                if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
                // What it wrote just before it ended still counts.
                readWatch(watch, pid, killAt, result);
                lines.clear();
                while (readLines(log, logPending, lines) && !lines.empty()) {
                    takeLogLines(lines, pid, killAt, result);
                    lines.clear();
                }
                return;
            }
        }
    }

    void takeLogLines(const std::vector<std::string>& lines, pid_t pid, int killAt, StepRun& result) {
        for (const std::string& line : lines) {
            result.log += line + "\n";
            if (isOperationLine(line)) step(line.substr(stepText(line)), pid, killAt, result);
        }
    }

    void readWatch(int watch, pid_t pid, int killAt, StepRun& result) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            step(std::string(event->mask & IN_CREATE ? "download started " : "download written ") + name, pid, killAt,
                 result);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
};

}  // namespace kelmor_test
