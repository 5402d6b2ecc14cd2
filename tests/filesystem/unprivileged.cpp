/*
 * Runs a check without root's rights, so that permission refusals really happen. A root caller
 * forks a child, which switches ids, runs the check and sends its text back through a pipe; any
 * other caller runs it directly.
 */
#include "unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kelmor::filesystem::testing {

std::string run_unprivileged(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();

    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        ::close(channel[0]);
        std::string answer;
        // The group goes first: after setuid the process could no longer change it.
        if (::setgid(unprivileged_id) != 0 || ::setuid(unprivileged_id) != 0) {
            answer = "could not switch to an unprivileged uid";
        } else {
            answer = check();
        }
        const char* data = answer.data();
        std::size_t left = answer.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[512];
    // Reading to the end comes before waitpid, since a child blocked on a full pipe would never
    // exit.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "unprivileged child did not exit normally: " + answer;
    return answer;
}

}  // namespace kelmor::filesystem::testing
