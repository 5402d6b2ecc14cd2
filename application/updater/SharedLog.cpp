#include "application/updater/SharedLog.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "logging/LogFile.h"

namespace {

constexpr mode_t kLogFileMode = 0644;

int lockRetrying(int fd, int operation) {
    int locked = 0;
    do locked = ::flock(fd, operation);
    while (locked != 0 && errno == EINTR);
    return locked;
}

// True when this process now holds a shared lock on the file, having emptied it first when no
// other process held it.
bool takeSharedLock(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (::ftruncate(fd, 0) != 0) return false;
        // A downgrade of one's own exclusive lock: no other process can slip in between.
        return lockRetrying(fd, LOCK_SH) == 0;
    }
    if (errno != EWOULDBLOCK) return false;
    // Held by others: they only hold it shared, except one truncating right now.
    return lockRetrying(fd, LOCK_SH) == 0;
}

}  // namespace

void openSharedLog(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& file) {
    std::error_code ignored;
    fs.recursive_mkdir(file.parent_path(), ignored);
    const std::string name = file.toUnixyPath();
    // Never closed: the lock must last as long as the process may write a line, exit included.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kLogFileMode);
    if (fd < 0 || !takeSharedLock(fd)) {
        if (fd >= 0) ::close(fd);
        logging::open(fs, file, false);
        return;
    }
    logging::open(fs, file, true);
}
