// Each case runs in a child of its own (a death test), since the set-up changes the process.
#include "application/ProcessSetup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isIgnored(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

bool isDevNull(int fd) {
    struct stat of {}, devNull {};
    return ::fstat(fd, &of) == 0 && ::stat("/dev/null", &devNull) == 0 && of.st_rdev == devNull.st_rdev &&
           S_ISCHR(of.st_mode);
}

// The child's exit status: 0 when every descriptor in `closed` is /dev/null afterwards and the
// others are as they were.
int standardDescriptorsAfterSetUp(std::initializer_list<int> closed) {
    for (int fd : closed) ::close(fd);
    prepareProcess();
    for (int fd : closed)
        if (!isDevNull(fd)) return 10 + fd;
    // The next file opened gets a number above the standard three.
    const int next = ::open("/dev/null", O_RDONLY);
    return next > STDERR_FILENO ? 0 : 20;
}

TEST(ProcessSetup, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    EXPECT_EXIT(std::_Exit(standardDescriptorsAfterSetUp({STDOUT_FILENO})), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(standardDescriptorsAfterSetUp({STDIN_FILENO, STDERR_FILENO})),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(standardDescriptorsAfterSetUp({STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})),
                testing::ExitedWithCode(0), "");
}

TEST(ProcessSetup, SigchldGetsItsDefaultAndSigpipeIsIgnored) {
    const auto check = [] {
        std::signal(SIGCHLD, SIG_IGN);
        std::signal(SIGPIPE, SIG_DFL);
        prepareProcess();
        std::_Exit((isIgnored(SIGCHLD) ? 1 : 0) | (isIgnored(SIGPIPE) ? 0 : 2));
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

TEST(ProcessSetup, ARelativeHomeIsAnchoredInTheStartFolder) {
    const struct {
        const char* home;
        const char* expected;  // after the set-up, started in /tmp
    } cases[] = {
        {"home", "/tmp/home"},
        {"./a/../b", "/tmp/./a/../b"},
        {"/already/absolute", "/already/absolute"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto check = [&c] {
            if (::chdir("/tmp") != 0) std::_Exit(3);
            ::setenv("HOME", c.home, 1);
            prepareProcess();
            const char* home = std::getenv("HOME");
            std::_Exit(home && std::strcmp(home, c.expected) == 0 ? 0 : 1);
        };
        EXPECT_EXIT(check(), testing::ExitedWithCode(0), "") << c.home;
    }
}

}  // namespace
