#include "application/updater/SharedLog.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "logging/LogFile.h"

namespace {

constexpr mode_t kLogFileMode = 0644;

// Another writer holds the file exclusively only while it truncates; one that holds it longer
// (not an updater) is not waited for beyond this.
constexpr int kSharedLockTries = 100;
constexpr useconds_t kSharedLockPauseUs = 10'000;

bool lockShared(int fd) {
    for (int attempt = 0; attempt < kSharedLockTries; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        ::usleep(kSharedLockPauseUs);
    }
    return false;
}

enum class Opening { afresh, appended, unlocked };

// Takes a shared lock on the file, having emptied it first when no other process held it.
Opening lockForWriting(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (::ftruncate(fd, 0) != 0) return Opening::unlocked;
        // A downgrade of one's own exclusive lock: no other process can slip in between.
        return ::flock(fd, LOCK_SH) == 0 ? Opening::afresh : Opening::unlocked;
    }
    if (errno != EWOULDBLOCK) return Opening::unlocked;
    // In use by another writer: add to it, never truncate it, with the lock that tells later
    // writers so when it can be had.
    lockShared(fd);
    return Opening::appended;
}

}  // namespace

void openSharedLog(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& file) {
    std::error_code ignored;
    fs.recursive_mkdir(file.parent_path(), ignored);
    const std::string name = file.toUnixyPath();
    // Never closed: the lock must last as long as the process may write a line, exit included.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kLogFileMode);
    const Opening opening = fd < 0 ? Opening::unlocked : lockForWriting(fd);
    if (opening == Opening::unlocked && fd >= 0) ::close(fd);
    logging::open(fs, file, opening != Opening::unlocked);
}
