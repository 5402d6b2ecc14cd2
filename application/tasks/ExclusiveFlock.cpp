#include "application/tasks/ExclusiveFlock.h"

#include <cerrno>

#include <sys/file.h>

bool lockExclusively(int fd, const std::function<void()>& beforeWaiting, std::error_code& ec) {
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
        if (beforeWaiting) beforeWaiting();
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    ec.clear();
    return true;
}
