#pragma once
// The filesystem interface that every reusable piece of file handling takes by reference, so
// the same code runs against another implementation (tests inject faults through one).
//
// Every operation reports failure through the `std::error_code` it is given (the C library's
// errno in the generic category) plus a failure value, and never throws. Success clears the
// code, except reading, writing and sizing an open file, closing an empty handle, reading the
// next directory entry and `last_write_time`, which leave it untouched: pass a cleared code.
//
// The primitives are virtual; their defaults fail with `operation_not_supported`. The compound
// operations (remove, trees, copying, canonical forms) call only the primitives of the same
// object, so an implementation that overrides the primitives gets them for free.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include <sys/param.h>

#include "filesystem/file_status.h"
#include "filesystem/path.h"

namespace kelmor::filesystem {

// One open C stream. A plain value: it is closed by `close_file` only, never automatically.
struct file_handle {
    std::FILE* stream = nullptr;
    bool empty() const { return stream == nullptr; }
};

// An open directory being read; destroying it closes the directory.
class base_directory {
public:
    virtual ~base_directory() = default;
    // The next entry's name (never "." or "..") and true; false at the end or on an error
    // (then in ec, which a plain end leaves untouched).
    virtual bool advance(std::error_code& ec, std::string& name) = 0;
    // True once the end has been reached, or when opening failed.
    virtual bool finished() const = 0;
};

// Modification time as stored by the filesystem, to the microsecond.
using file_time = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

inline constexpr std::uint64_t unknown_file_size = ~std::uint64_t{0};

class base_filesystem {
public:
    virtual ~base_filesystem() = default;

    virtual bool exists(const path& p, std::error_code& ec) const;
    // Follows symbolic links. A missing entry is not_found with ec cleared.
    virtual file_status status(const path& p, std::error_code& ec) const;
    // Reports a link itself. A missing entry is not_found with ec cleared.
    virtual file_status symlink_status(const path& p, std::error_code& ec) const;
    virtual std::uint64_t file_size(const path& p, std::error_code& ec) const;
    virtual path read_symlink(const path& p, std::error_code& ec) const;
    virtual bool is_writable(const path& p, std::error_code& ec) const;
    virtual std::unique_ptr<base_directory> open_directory(const path& p, std::error_code& ec) const;
    virtual path temp_directory_path(std::error_code& ec) const;
    virtual path getcwd(std::error_code& ec) const;
    virtual bool chdir(const path& p, std::error_code& ec) const;
    // The entry's resolved absolute path; the entry must exist.
    virtual path absolute_path(const path& p, std::error_code& ec) const;
    virtual bool mkdir(const path& p, std::error_code& ec) const;
    virtual bool rmdir(const path& p, std::error_code& ec) const;
    virtual bool rename(const path& from, const path& to, std::error_code& ec) const;
    virtual bool symlink(const path& link, const path& target, std::error_code& ec) const;
    // Writes a temporary file beside `to` (created exclusively, never an existing entry), sets
    // its execute bits, then renames it over `to`. `to` is untouched unless the rename succeeds.
    // The temporary's name is `to`'s with ".tmp" appended, its end cut (at a character) when
    // the whole would pass 255 bytes.
    virtual bool copy_file(const path& from, const path& to, bool executable, std::error_code& ec) const;
    virtual bool set_executable(const path& p, bool executable, std::error_code& ec) const;
    virtual file_time last_write_time(const path& p, std::error_code& ec) const;
    // `mode` is an fopen mode ("rb", "wb", "wbx", ...).
    virtual file_handle open_file(const path& p, const char* mode, std::error_code& ec) const;
    virtual std::uint64_t file_size(file_handle& file, std::error_code& ec) const;
    virtual bool close_file(file_handle& file, std::error_code& ec) const;
    // Up to `max` bytes into `out`; fewer (possibly none) only at the end of the file.
    virtual bool read_file(file_handle& file, std::string& out, unsigned long max, std::error_code& ec) const;
    virtual bool write_file(file_handle& file, const char* data, unsigned long size, std::error_code& ec) const;
    // Removes one file, link or empty folder.
    virtual bool remove_impl(const path& p, std::error_code& ec) const;

    // The entry-relative primitives, through which recursive_remove and the directory walk
    // reach everything below their top. Entry p is named inside `parent`, a folder opened by
    // this object whose path is p's parent path, or by its path alone when parent is null.
    // The defaults use the path alone (symlink_status, open_directory, remove_impl, rmdir), so
    // a folder swapped for a link between a query and the next step is followed there;
    // posix_filesystem names p relative to the parent's descriptor and opens no link.
    //
    // The entry itself; a link is not followed.
    virtual file_status entry_status(const base_directory* parent, const path& p, std::error_code& ec) const;
    // p as a folder to read.
    virtual std::unique_ptr<base_directory> open_entry_directory(const base_directory* parent, const path& p,
                                                                 std::error_code& ec) const;
    // Removes p: an empty folder when `folder` is true, otherwise a file or a link.
    virtual bool remove_entry(const base_directory* parent, const path& p, bool folder, std::error_code& ec) const;

    // Removes a file, link or empty folder; a missing entry is success.
    bool remove(const path& p, std::error_code& ec) const;
    // Removes a tree without following links; every entry below p is reached through the
    // folder that holds it (the entry-relative primitives). A failed entry does not stop the
    // others; the result is true only when everything went, ec then holds the first error.
    // A path without a last name (the empty path, ".", a root) or ending in ".." fails with
    // EINVAL before anything is touched.
    bool recursive_remove(const path& p, std::error_code& ec) const;
    // The same for entry p of the open folder `parent` (as with the entry-relative primitives),
    // so that the removal does not depend on the path to that folder any more.
    bool recursive_remove(const base_directory* parent, const path& p, std::error_code& ec) const;
    // Creates the folder and its missing parents (a relative path below the current folder).
    // A folder that appears while it runs (made by another thread) counts as created.
    bool recursive_mkdir(const path& p, std::error_code& ec) const;
    // Absolute, without ".", ".." or links; the entry must exist. A chain of more than
    // `max_link_substitutions` links fails with ELOOP, as a lookup by the system does.
    path canonical(const path& p, std::error_code& ec) const;
    // Like canonical, but the trailing part of p need not exist.
    path weakly_canonical(const path& p, std::error_code& ec) const;
    // p as seen from base (both weakly canonical); different roots fail with ENOENT.
    path relative(const path& p, const path& base, std::error_code& ec) const;
    // A rooted p unchanged, otherwise absolute_path(base) joined with p.
    path absolute_path(const path& p, const path& base, std::error_code& ec) const;

    // The links one lookup of a path by the system follows, the first included, before it fails
    // with ELOOP: MAXSYMLINKS on macOS (32). Linux follows 40 (its kernel's own MAXSYMLINKS),
    // whatever glibc's <sys/param.h> says (20).
#if defined(__linux__)
    static constexpr int max_link_substitutions = 40;
#else
    static constexpr int max_link_substitutions = MAXSYMLINKS;
#endif
};

}  // namespace kelmor::filesystem
