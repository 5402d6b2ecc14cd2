// The path-level primitives of posix_filesystem.
#include "filesystem/posix_filesystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "filesystem/posix_directory.h"
#include "filesystem/posix_os_text.h"
#include "filesystem/posix_stat.h"

namespace kelmor::filesystem {

using detail::errno_code;
using detail::is_missing_errno;
using detail::os_text;

namespace {

// Shared by status and symlink_status, which differ only in the call they pass in: stat follows a
// link, lstat reports the link itself. A path holding a NUL byte gives a default file_status with
// ec set, before any system call is made.
template <typename StatCall>
file_status query_status(const path& p, std::error_code& ec, StatCall stat_call) {
    std::string text;
    if (!os_text(p, text, ec)) return {};
    struct stat st {};
    const int result = stat_call(text.c_str(), &st);
    return detail::status_from(result, st, ec);
}

// Runs a call returning 0 on success on the path's text; the bool/ec convention of this class.
template <typename Call>
bool simple_call(const path& p, std::error_code& ec, Call call) {
    std::string text;
    if (!os_text(p, text, ec)) return false;
    if (call(text.c_str()) != 0) {
        ec = errno_code();
        return false;
    }
    ec.clear();
    return true;
}

// Buffers held this way come from malloc, realloc or realpath, so they must go back through free;
// delete on them is undefined behaviour.
struct free_deleter {
    void operator()(char* p) const { std::free(p); }
};
using malloced_text = std::unique_ptr<char, free_deleter>;

}  // namespace

// stat follows links, so a link whose target is gone counts as absent. False with ec clear means
// nothing is there; false with ec set means the question could not be answered, for example EACCES
// on a folder further up.
bool posix_filesystem::exists(const path& p, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return false;
    struct stat st {};
    if (::stat(text.c_str(), &st) == 0) {
        ec.clear();
        return true;
    }
    if (is_missing_errno(errno)) {
        ec.clear();
    } else {
        ec = errno_code();
    }
    return false;
}

file_status posix_filesystem::status(const path& p, std::error_code& ec) const {
    return query_status(p, ec, [](const char* t, struct stat* st) { return ::stat(t, st); });
}

file_status posix_filesystem::symlink_status(const path& p, std::error_code& ec) const {
    return query_status(p, ec, [](const char* t, struct stat* st) { return ::lstat(t, st); });
}

// An entry that is not a regular file, such as a folder, gives unknown_file_size with ec clear, so
// callers must check the value as well as ec.
std::uint64_t posix_filesystem::file_size(const path& p, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return unknown_file_size;
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0) {
        ec = errno_code();
        return unknown_file_size;
    }
    ec.clear();
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : unknown_file_size;
}

path posix_filesystem::read_symlink(const path& p, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return {};
    struct stat st {};
    if (::lstat(text.c_str(), &st) != 0) {
        ec = errno_code();
        return {};
    }
    // The recorded size may be 0 (some filesystems) or stale: grow until the content fits.
    std::string buffer(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1024, '\0');
    for (;;) {
        const ssize_t n = ::readlink(text.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            ec = errno_code();
            return {};
        }
        // readlink cuts a long target silently and adds no terminator, so a result that fills the
        // buffer may be incomplete. With a recorded size of 5 the buffer has 6 bytes: a 5-byte
        // target fits, but one that has since grown to 9 returns 6, and the retry with 12 bytes
        // holds it.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            ec.clear();
            return path::fromUnixyPath(buffer);
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

bool posix_filesystem::is_writable(const path& p, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return false;
    if (::access(text.c_str(), R_OK | W_OK) == 0) {
        ec.clear();
        return true;
    }
    // A refusal is an answer here, not an error: false with ec clear. Other failures, such as
    // ENOENT or EROFS, are passed on in ec.
    if (errno == EACCES) {
        ec.clear();
    } else {
        ec = errno_code();
    }
    return false;
}

// Returns an object even on failure: it then wraps a null stream, is finished from the start, and
// its advance fails with invalid_argument. On success the object owns the stream.
std::unique_ptr<base_directory> posix_filesystem::open_directory(const path& p, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return std::make_unique<posix_directory>(nullptr);
    DIR* stream = ::opendir(text.c_str());
    if (stream == nullptr) {
        ec = errno_code();
    } else {
        ec.clear();
    }
    return std::make_unique<posix_directory>(stream);
}

path posix_filesystem::temp_directory_path(std::error_code& ec) const {
    ec.clear();
    // The value is returned as found, without checking that it names an existing folder.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(name)) return path::fromUnixyPath(value);
    }
    return path::fromUnixyPath("/tmp");
}

path posix_filesystem::getcwd(std::error_code& ec) const {
    const long limit = ::pathconf(".", _PC_PATH_MAX);
    // pathconf answers -1 when it fails or when there is no fixed limit. The size is only a first
    // guess, because the loop below doubles it on each ERANGE: 1024, 2048, 4096 and so on.
    std::size_t size = limit == -1 ? 1024 : static_cast<std::size_t>(limit > 10240 ? 10240 : limit);
    if (size == 0) size = 1024;
    malloced_text buffer(static_cast<char*>(std::malloc(size)));
    if (!buffer) {
        ec = errno_code();
        return {};
    }
    for (;;) {
        if (::getcwd(buffer.get(), size) != nullptr) {
            ec.clear();
            return path::fromUnixyPath(buffer.get());
        }
        if (errno != ERANGE) {
            ec = errno_code();
            return {};
        }
        size *= 2;
        char* grown = static_cast<char*>(std::realloc(buffer.get(), size));
        if (grown == nullptr) {
            ec = errno_code();
            return {};
        }
        // realloc has already disposed of the old block, so ownership is dropped before reset,
        // which would otherwise free it a second time. When realloc fails, the old block is still
        // held and is freed on return.
        buffer.release();
        buffer.reset(grown);
    }
}

bool posix_filesystem::chdir(const path& p, std::error_code& ec) const {
    return simple_call(p, ec, [](const char* t) { return ::chdir(t); });
}

path posix_filesystem::absolute_path(const path& p, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return {};
    // Given a null buffer, realpath allocates the result itself. It resolves links and needs the
    // entry to exist, so a missing path is an error here.
    const malloced_text resolved(::realpath(text.c_str(), nullptr));
    if (!resolved) {
        ec = errno_code();
        return {};
    }
    ec.clear();
    return path::fromUnixyPath(resolved.get());
}

bool posix_filesystem::mkdir(const path& p, std::error_code& ec) const {
    // A missing entry comes back as not_found with ec clear and goes on to the system call. So
    // does a file or a link, even a link to a folder, and the call then fails with EEXIST.
    const file_status st = symlink_status(p, ec);
    if (ec) return false;
    if (st.type == file_type::directory) return true;
    return simple_call(p, ec, [](const char* t) { return ::mkdir(t, 0775); });
}

bool posix_filesystem::rmdir(const path& p, std::error_code& ec) const {
    return simple_call(p, ec, [](const char* t) { return ::rmdir(t); });
}

bool posix_filesystem::rename(const path& from, const path& to, std::error_code& ec) const {
    // simple_call checks only the path it is given, so the destination needs its own NUL check
    // first.
    std::string to_text;
    if (!os_text(to, to_text, ec)) return false;
    return simple_call(from, ec, [&](const char* t) { return ::rename(t, to_text.c_str()); });
}

bool posix_filesystem::symlink(const path& link, const path& target, std::error_code& ec) const {
    const std::string target_text = target.toUnixyPath();
    const std::string link_text = link.toUnixyPath();
    // Written before the target is checked and the link made, so the trace also appears for links
    // that then fail.
    const std::string trace = "Symlink " + target_text + " : " + link_text + "\n";
    std::fwrite(trace.data(), 1, trace.size(), stderr);
    std::fflush(stderr);

    std::string checked_target;
    if (!os_text(target, checked_target, ec)) return false;
    return simple_call(link, ec, [&](const char* t) { return ::symlink(checked_target.c_str(), t); });
}

bool posix_filesystem::set_executable(const path& p, bool executable, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return false;
    struct stat st {};
    if (::lstat(text.c_str(), &st) != 0) {
        ec = errno_code();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    const mode_t execute_bits = S_IXUSR | S_IXGRP | S_IXOTH;
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so chmod leaves those
    // as they were. Setting turns 0644 into 0755; clearing turns 0755 back into 0644.
    const mode_t permission_bits = st.st_mode & 07777;
    const mode_t mode = executable ? (permission_bits | execute_bits) : (permission_bits & ~execute_bits);
    if (::chmod(text.c_str(), mode) != 0) {
        ec = errno_code();
        return false;
    }
    ec.clear();
    return true;
}

file_time posix_filesystem::last_write_time(const path& p, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return file_time{};
    struct stat st {};
    if (::lstat(text.c_str(), &st) != 0) {
        ec = errno_code();
        return file_time{};
    }
#ifdef __APPLE__
    const timespec modified = st.st_mtimespec;
#else
    const timespec modified = st.st_mtim;
#endif
    const auto seconds = std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::from_time_t(modified.tv_sec));
    // Whole seconds and the fraction are added separately, since from_time_t carries no fraction.
    // The division drops anything below a microsecond: 1999 ns counts as 1 microsecond.
    return seconds + std::chrono::microseconds(modified.tv_nsec / 1000);
}

bool posix_filesystem::remove_impl(const path& p, std::error_code& ec) const {
    // The C library's remove handles both kinds of entry: it unlinks a file or a link (not the
    // link's target) and removes a folder only if it is empty.
    return simple_call(p, ec, [](const char* t) { return std::remove(t); });
}

}  // namespace kelmor::filesystem
