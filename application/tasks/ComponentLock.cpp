#include "application/tasks/ComponentLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Waits for the lock, again after a signal cut the wait short.
int lockWaiting(int fd) {
    int locked = 0;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    return locked;
}

}  // namespace

std::optional<component_lock> component_lock::acquire(const kelmor::filesystem::path& folder,
                                                      const std::function<void()>& beforeWaiting,
                                                      std::error_code& ec) {
    const std::string text = folder.toUnixyPath();
    // Read-only is enough for flock, and a folder the user may not write can still be locked.
    const int fd = ::open(text.empty() ? "." : text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ec = last_error();
        return std::nullopt;
    }
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
        if (beforeWaiting) beforeWaiting();
        locked = lockWaiting(fd);
    }
    if (locked != 0) {
        ec = last_error();
        ::close(fd);
        return std::nullopt;
    }
    ec.clear();
    return component_lock(fd);
}

component_lock::~component_lock() {
    if (fd_ >= 0) ::close(fd_);
}
