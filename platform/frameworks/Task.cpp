#include "platform/frameworks/Task.h"

#include "platform/frameworks/Spawn.h"

#include <sys/wait.h>

#include <cerrno>

namespace kelmor::platform::frameworks {

Task::~Task() {
    // Reap a child that has already ended; one still running is left alone (it outlives us).
    if (launched_ && !finished_) {
        int waitStatus = 0;
        if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) record(waitStatus);
    }
}

std::error_code Task::launch() {
    if (launched_) return std::make_error_code(std::errc::operation_not_permitted);
    pid_t child = 0;
    if (auto error = spawnProcess({launchPath_, arguments_, currentDirectory_, false, environment_}, child)) return error;
    pid_ = child;
    launched_ = true;
    return {};
}

void Task::record(int waitStatus) {
    finished_ = true;
    if (WIFSIGNALED(waitStatus)) {
        reason_ = TerminationReason::UncaughtSignal;
        status_ = WTERMSIG(waitStatus);
    } else {
        reason_ = TerminationReason::Exit;
        status_ = WEXITSTATUS(waitStatus);
    }
}

void Task::waitUntilExit() {
    if (!launched_ || finished_) return;
    for (;;) {
        int waitStatus = 0;
        const pid_t got = waitpid(pid_, &waitStatus, 0);
        if (got == pid_) {
            // Without WUNTRACED only an exit or a signal is reported.
            record(waitStatus);
            return;
        }
        if (got < 0 && errno == EINTR) continue;
        // Someone else reaped the child (or SIGCHLD is ignored): its status is lost.
        finished_ = true;
        reason_ = TerminationReason::Exit;
        status_ = -1;
        return;
    }
}

bool Task::isRunning() {
    if (!launched_ || finished_) return false;
    int waitStatus = 0;
    const pid_t got = waitpid(pid_, &waitStatus, WNOHANG);
    if (got == pid_ && (WIFEXITED(waitStatus) || WIFSIGNALED(waitStatus))) {
        record(waitStatus);
        return false;
    }
    if (got < 0 && errno == ECHILD) {
        finished_ = true;
        status_ = -1;
        return false;
    }
    return true;
}

} // namespace kelmor::platform::frameworks
