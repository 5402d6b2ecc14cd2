#pragma once
// The filesystem the system runs on: every primitive is one or a few POSIX / C-library calls
// on the path's Unixy text (a relative path is relative to the current folder, the empty path
// is "."). Stateless: make one wherever it is needed; any thread may use any instance.
//
// Errors are errno values in the generic category. A path whose text holds a NUL byte cannot
// be named to the operating system: every primitive then fails with EINVAL.
#include "filesystem/base_filesystem.h"

namespace kelmor::filesystem {

class posix_filesystem : public base_filesystem {
public:
    using base_filesystem::absolute_path;

    bool exists(const path& p, std::error_code& ec) const override;
    file_status status(const path& p, std::error_code& ec) const override;
    file_status symlink_status(const path& p, std::error_code& ec) const override;
    std::uint64_t file_size(const path& p, std::error_code& ec) const override;
    path read_symlink(const path& p, std::error_code& ec) const override;
    // Whether the process may both read and write the entry.
    bool is_writable(const path& p, std::error_code& ec) const override;
    std::unique_ptr<base_directory> open_directory(const path& p, std::error_code& ec) const override;
    // TMPDIR, TMP, TEMP or TEMPDIR (the first that is set, even to empty text), else /tmp.
    path temp_directory_path(std::error_code& ec) const override;
    path getcwd(std::error_code& ec) const override;
    bool chdir(const path& p, std::error_code& ec) const override;
    path absolute_path(const path& p, std::error_code& ec) const override;
    // An existing folder (not a link to one) counts as created; new ones get 0775 less umask.
    bool mkdir(const path& p, std::error_code& ec) const override;
    bool rmdir(const path& p, std::error_code& ec) const override;
    bool rename(const path& from, const path& to, std::error_code& ec) const override;
    // Traces the link on standard error, then stores the target text as it is.
    bool symlink(const path& link, const path& target, std::error_code& ec) const override;
    // Sets or clears all three execute bits of a regular file (a link is never followed).
    bool set_executable(const path& p, bool executable, std::error_code& ec) const override;
    // The entry's own time (a link's, not its target's).
    file_time last_write_time(const path& p, std::error_code& ec) const override;
    file_handle open_file(const path& p, const char* mode, std::error_code& ec) const override;
    std::uint64_t file_size(file_handle& file, std::error_code& ec) const override;
    bool close_file(file_handle& file, std::error_code& ec) const override;
    // A `max` larger than a string can hold fails with EOVERFLOW, one the memory cannot hold
    // with ENOMEM; `out` is then empty.
    bool read_file(file_handle& file, std::string& out, unsigned long max, std::error_code& ec) const override;
    bool write_file(file_handle& file, const char* data, unsigned long size, std::error_code& ec) const override;
    bool remove_impl(const path& p, std::error_code& ec) const override;

    // Named relative to the parent folder's descriptor (fstatat, openat, unlinkat), the folder
    // opened with O_DIRECTORY | O_NOFOLLOW: a link is never entered, whatever replaced what
    // since the parent was read. A null parent names p from the current folder, with the same
    // refusal of a link as its last name (ENOTDIR). A name that is not a plain name of the
    // parent ("", ".", "..") fails with EINVAL.
    //
    // A class derived from this one gets the path-named defaults instead: it may override the
    // path primitives (tests inject faults that way), and the tree algorithms then reach every
    // entry through those overrides.
    file_status entry_status(const base_directory* parent, const path& p, std::error_code& ec) const override;
    std::unique_ptr<base_directory> open_entry_directory(const base_directory* parent, const path& p,
                                                         std::error_code& ec) const override;
    bool remove_entry(const base_directory* parent, const path& p, bool folder, std::error_code& ec) const override;

    // The descriptor of a folder that open_directory or open_entry_directory of this class
    // opened, to name entries by with the *at calls; -1 for any other (or a failed open). It
    // stays the folder's own until `folder` is destroyed.
    static int descriptor_of(const base_directory& folder);
};

}  // namespace kelmor::filesystem
