/*
 * Creates and checks the private folder for downloads, and hands out the lock that keeps a second
 * update waiting. A folder is first created, then inspected on disk, and the first failed test
 * becomes a folder_check that describeFolderProblem turns into a message for the user. The lock is
 * tied to an open file descriptor owned by one update_lock, so its lifetime is the object's
 * lifetime.
 */
#include "application/tasks/StagingGuard.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "application/PrivateFolder.h"
#include "filesystem/posix_filesystem.h"

namespace {

using kelmor::filesystem::path;

constexpr mode_t lock_file_mode = 0600;

// Reads errno, so call it directly after the failed call, before anything else can change the
// value.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// An empty path becomes ".", the current folder, because the system calls reject an empty name
// with ENOENT.
std::string os_text(const path& p) {
    const std::string text = p.toUnixyPath();
    return text.empty() ? std::string(".") : text;
}

folder_check inspect(const path& folder) {
    struct stat info {};
    // lstat looks at the entry itself, where stat would follow a link and report on the folder
    // behind it.
    if (::lstat(os_text(folder).c_str(), &info) != 0) return {folder_problem::cannot_create, last_error()};
    if (S_ISLNK(info.st_mode)) return {folder_problem::link, {}};
    if (!S_ISDIR(info.st_mode)) return {folder_problem::not_a_folder, {}};
    if (info.st_uid != ::geteuid()) return {folder_problem::foreign_owner, {}};
    // Either write bit is enough to refuse: 0775 fails on the group bit, while 0755 passes.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {folder_problem::shared_write, {}};
    return {};
}

}  // namespace

folder_check ensurePrivateFolder(const path& folder) {
    std::error_code ec;
    if (!makePrivateFolder(kelmor::filesystem::posix_filesystem(), folder, ec))
        return {folder_problem::cannot_create, ec};
    // Successful creation is not enough, since a folder that was already there may have another
    // owner or looser permissions.
    return inspect(folder);
}

std::string describeFolderProblem(const path& folder, const folder_check& check) {
    const std::string name = "The folder " + folder.toUnixyPath();
    const std::string swap = ", so downloads kept there could be swapped before they are installed.";
    const std::string advice = " Give a folder of your own with --tmpDir.";
    switch (check.problem) {
        case folder_problem::none:
            return {};
        case folder_problem::not_a_folder:
            return name + " is not a folder." + advice;
        case folder_problem::link:
            return name + " is a symbolic link" + swap + advice;
        case folder_problem::foreign_owner:
            return name + " belongs to another user" + swap + advice;
        case folder_problem::shared_write:
            return name + " can be written by other users" + swap + advice;
        // Leaves the switch for the final return, the one message that also carries the text of
        // check.error.
        case folder_problem::cannot_create:
            break;
    }
    return name + " could not be created as a directory. Error: " + check.error.message() + "." + advice;
}

std::optional<update_lock> update_lock::acquire(const path& lockFile, bool& waited, std::error_code& ec) {
    waited = false;
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. O_CLOEXEC keeps the
    // descriptor out of programs started later, which would otherwise go on holding the lock after
    // this object is gone.
    const int fd = ::open(os_text(lockFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, lock_file_mode);
    if (fd < 0) {
        ec = last_error();
        return std::nullopt;
    }
    // Tried without blocking first, because only EWOULDBLOCK shows that another holder exists and
    // sets `waited`.
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
        waited = true;
        // A signal can interrupt the blocking call with EINTR, so it is repeated until it succeeds
        // or fails for another reason.
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        // Saved before close, which may overwrite errno.
        ec = last_error();
        ::close(fd);
        return std::nullopt;
    }
    ec.clear();
    return update_lock(fd);
}

update_lock::~update_lock() {
    // Closing the descriptor releases the lock. A moved-from object holds -1 and closes nothing.
    if (fd_ >= 0) ::close(fd_);
}
