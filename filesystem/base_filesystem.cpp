// The defaults of the primitives: each fails as not supported, except the entry-relative ones,
// which name the entry by its path through the primitives above.
#include "filesystem/base_filesystem.h"

namespace kelmor::filesystem {

namespace {

// Gives the defaults below their common error. Each pairs it with a failure value of its return
// type, such as false, an empty path or a null pointer, so an implementation can override just the
// primitives it supports and callers learn of the others through ec.
void not_supported(std::error_code& ec) { ec = std::make_error_code(std::errc::operation_not_supported); }

}  // namespace

// False alone does not mean that the entry is missing; the caller has to look at ec as well.
bool base_filesystem::exists(const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

file_status base_filesystem::status(const path&, std::error_code& ec) const {
    not_supported(ec);
    return {};
}

file_status base_filesystem::symlink_status(const path&, std::error_code& ec) const {
    not_supported(ec);
    return {};
}

// Zero would be the valid size of an empty file, so failure returns the value with all bits set.
std::uint64_t base_filesystem::file_size(const path&, std::error_code& ec) const {
    not_supported(ec);
    return unknown_file_size;
}

path base_filesystem::read_symlink(const path&, std::error_code& ec) const {
    not_supported(ec);
    return {};
}

bool base_filesystem::is_writable(const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

// The caller must check for null before reading entries.
std::unique_ptr<base_directory> base_filesystem::open_directory(const path&, std::error_code& ec) const {
    not_supported(ec);
    return nullptr;
}

path base_filesystem::temp_directory_path(std::error_code& ec) const {
    not_supported(ec);
    return {};
}

path base_filesystem::getcwd(std::error_code& ec) const {
    not_supported(ec);
    return {};
}

bool base_filesystem::chdir(const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

path base_filesystem::absolute_path(const path&, std::error_code& ec) const {
    not_supported(ec);
    return {};
}

bool base_filesystem::mkdir(const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

bool base_filesystem::rmdir(const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

bool base_filesystem::rename(const path&, const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

bool base_filesystem::symlink(const path&, const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

bool base_filesystem::set_executable(const path&, bool, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

// The value returned is the clock's epoch, itself a valid time, so only ec tells failure from a
// real result.
file_time base_filesystem::last_write_time(const path&, std::error_code& ec) const {
    not_supported(ec);
    return file_time{};
}

file_handle base_filesystem::open_file(const path&, const char*, std::error_code& ec) const {
    not_supported(ec);
    return {};
}

// Separate from the overload that takes a path: overriding one does not change the other, and in a
// derived class it hides the other's name unless that is declared there too.
std::uint64_t base_filesystem::file_size(file_handle&, std::error_code& ec) const {
    not_supported(ec);
    return unknown_file_size;
}

// The handle is left as it was, so a stream it holds is still open after this failure.
bool base_filesystem::close_file(file_handle&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

bool base_filesystem::read_file(file_handle&, std::string&, unsigned long, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

bool base_filesystem::write_file(file_handle&, const char*, unsigned long, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

bool base_filesystem::remove_impl(const path&, std::error_code& ec) const {
    not_supported(ec);
    return false;
}

// The call is virtual, so an implementation that overrides symlink_status gets this query without
// further work. The link itself is reported, which lets a tree walk tell it from a folder.
file_status base_filesystem::entry_status(const base_directory*, const path& p, std::error_code& ec) const {
    return symlink_status(p, ec);
}

// The result and ec of open_directory pass through unchanged, including null on failure.
std::unique_ptr<base_directory> base_filesystem::open_entry_directory(const base_directory*, const path& p,
                                                                      std::error_code& ec) const {
    return open_directory(p, ec);
}

// The kind of entry is not queried here: `folder` must come from the caller, for instance from
// entry_status. True sends p to rmdir, false sends a file or link to remove_impl.
bool base_filesystem::remove_entry(const base_directory*, const path& p, bool folder, std::error_code& ec) const {
    return folder ? rmdir(p, ec) : remove_impl(p, ec);
}

}  // namespace kelmor::filesystem
