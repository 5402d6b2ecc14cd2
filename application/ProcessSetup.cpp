#include "application/ProcessSetup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Lower numbers are checked first, so /dev/null, opened at the lowest free number, normally
// lands on `fd` itself; dup2 covers the case where it does not.
void openStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (isOpen(fd)) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0 || opened == fd) continue;
        ::dup2(opened, fd);
        ::close(opened);
    }
}

void anchorRelativeHome() {
    const char* home = std::getenv("HOME");
    if (!home || !*home || *home == '/') return;
    std::string folder(4096, '\0');
    if (!::getcwd(folder.data(), folder.size())) return;
    folder.resize(folder.find('\0'));
    const std::string absolute = (folder == "/" ? std::string() : folder) + "/" + home;
    ::setenv("HOME", absolute.c_str(), 1);
}

}  // namespace

void prepareProcess() {
    openStandardDescriptors();
    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
    anchorRelativeHome();
}
