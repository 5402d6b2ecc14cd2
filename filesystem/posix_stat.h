#pragma once
// How a stat-family answer becomes a file_status (internal to this library).
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "filesystem/file_status.h"
#include "filesystem/posix_os_text.h"

namespace kelmor::filesystem::detail {

inline file_type type_of(mode_t mode) {
    if (S_ISREG(mode)) return file_type::regular;
    if (S_ISDIR(mode)) return file_type::directory;
    if (S_ISLNK(mode)) return file_type::symlink;
    if (S_ISBLK(mode)) return file_type::block;
    if (S_ISCHR(mode)) return file_type::character;
    if (S_ISFIFO(mode)) return file_type::fifo;
    if (S_ISSOCK(mode)) return file_type::socket;
    return file_type::unknown;
}

// ENOTDIR comes from a file used as a folder further up: nothing is there either.
inline bool is_missing_errno(int e) { return e == ENOENT || e == ENOTDIR; }

// The status for a stat-family call that returned `result` (0 or -1 with errno) into `st`:
// a missing entry is not_found with ec cleared, any other failure unknown with errno.
inline file_status status_from(int result, const struct stat& st, std::error_code& ec) {
    if (result != 0) {
        if (is_missing_errno(errno)) {
            ec.clear();
            return {file_type::not_found, perms_unknown};
        }
        ec = errno_code();
        return {};
    }
    ec.clear();
    return {type_of(st.st_mode), (st.st_mode & S_IXUSR) ? perms{1} : perms{0}};
}

}  // namespace kelmor::filesystem::detail
