/*
 * Opens the folder that holds the staging folder, then the staging folder itself, judges both on
 * their descriptors, and reaches staged files by a single name relative to them. `openTemporary`
 * yields the object, from which the lock can be taken and `openStaging` called. Until
 * `openStaging` has succeeded `folder_` is empty, and the operations on staged files are refused
 * in `entryOf`. Problems with a folder come back as a `folder_check`, which can be turned into a
 * message for the user; other failures come back as error codes.
 */
#include "application/tasks/StagingGuard.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "application/PrivateFolder.h"
#include "application/tasks/ExclusiveFlock.h"

namespace {

using kelmor::filesystem::path;
using kelmor::filesystem::posix_filesystem;

constexpr mode_t lock_file_mode = 0600;
constexpr mode_t private_folder_mode = 0700;
// As for every other file the updater writes: a staged file that is moved into the component
// must get the same mode as one that is copied there.
constexpr mode_t staged_file_mode = 0666;
constexpr mode_t execute_bits = S_IXUSR | S_IXGRP | S_IXOTH;

// Reads `errno`, so it has to run before any further call that may overwrite it, such as the
// `close` on a failure path.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }
std::error_code invalid() { return std::make_error_code(std::errc::invalid_argument); }

// The C calls would stop at a NUL byte and name another entry than the one meant.
bool nameable(const std::string& text) { return text.find('\0') == std::string::npos; }

// What an opened folder is, judged on its descriptor: nobody can swap what that names.
folder_check inspectOpened(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return {folder_problem::cannot_create, last_error()};
    if (!S_ISDIR(info.st_mode)) return {folder_problem::not_a_folder, {}};
    if (info.st_uid != ::geteuid()) return {folder_problem::foreign_owner, {}};
    // One write bit for group or others is enough to refuse: mode 0775 contains 0020 and fails,
    // while 0755 passes.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {folder_problem::shared_write, {}};
    return {};
}

// Why `name` in `parent` could not be opened as a folder: a link or another kind of entry is
// named as such, anything else is the error of the open.
folder_check refusedOpen(int parent, const std::string& name, const std::error_code& error) {
    struct stat info {};
    // The entry itself is examined, not what a link points to; otherwise a link to a folder would
    // look like a folder here. A real folder that could not be opened falls through to the error
    // of the open.
    if (nameable(name) && ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) return {folder_problem::link, {}};
        if (!S_ISDIR(info.st_mode)) return {folder_problem::not_a_folder, {}};
    }
    return {folder_problem::cannot_create, error};
}

// `name` in `folder`, opened with `flags` (never through a link), and refused unless it is a
// regular file: a planted FIFO must not block the open.
int openRegular(int folder, const std::string& name, int flags, std::error_code& ec) {
    int fd = -1;
    // The mode matters only when `flags` contains O_CREAT, and the process's umask still reduces
    // it. An open interrupted by a signal is tried again.
    do fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, staged_file_mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        ec = last_error();
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ec = last_error();
    } else if (!S_ISREG(info.st_mode)) {
        ec = invalid();
    } else {
        // The caller's `ec` may still hold an earlier error, and callers such as `setExecutable`
        // judge their result by it afterwards.
        ec.clear();
        return fd;
    }
    ::close(fd);
    return -1;
}

// The descriptor as the handle the filesystem interface reads, writes and closes.
kelmor::filesystem::file_handle streamOf(int fd, const char* mode, std::error_code& ec) {
    // A failed open passes straight through, with `ec` as `openRegular` set it. From here on this
    // function owns the descriptor: the stream takes it over, or it is closed when no stream can
    // be made.
    if (fd < 0) return {};
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        ec = last_error();
        ::close(fd);
        return {};
    }
    ec.clear();
    return {stream};
}

}  // namespace

std::string describeFolderProblem(const path& folder, const folder_check& check) {
    const std::string name = "The folder " + folder.toUnixyPath();
    // Begins with a comma and ends the sentence, so the messages that use it add no full stop of
    // their own.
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
        case folder_problem::cannot_create:
            break;
    }
    return name + " could not be created as a directory. Error: " + check.error.message() + "." + advice;
}

std::optional<update_lock> update_lock::acquire(const path& lockFile, bool& waited, std::error_code& ec) {
    const std::string text = lockFile.toUnixyPath();
    return acquireAt(AT_FDCWD, text.empty() ? std::string(".") : text, waited, ec);
}

std::optional<update_lock> update_lock::acquireAt(int folder, const std::string& name, bool& waited,
                                                  std::error_code& ec) {
    // Stays false unless `lockExclusively` calls the callback given to it below.
    waited = false;
    if (!nameable(name)) {
        ec = invalid();
        return std::nullopt;
    }
    // Without O_EXCL an existing lock file is opened again, which lets several processes meet at
    // the same file; a link in its place is refused. O_CLOEXEC keeps a program started meanwhile
    // from inheriting a copy of the descriptor that would outlive the close in the destructor.
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, lock_file_mode);
    if (fd < 0) {
        ec = last_error();
        return std::nullopt;
    }
    if (!lockExclusively(fd, [&waited] { waited = true; }, ec)) {
        ::close(fd);
        return std::nullopt;
    }
    return update_lock(fd);
}

update_lock::~update_lock() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<staging_folder> staging_folder::openTemporary(const path& staging, folder_check& check) {
    check = {};
    // The other methods take `staging_.components.back()` without checking, so a path without
    // names must be turned away here.
    if (staging.components.empty()) {
        check = {folder_problem::cannot_create, invalid()};
        return std::nullopt;
    }
    const path temporary = staging.parent_path();
    // A temporary folder without names is the current folder or a root: not the user's own
    // to make private, and not checked (as before descriptors were held).
    const bool checked = !temporary.components.empty();
    posix_filesystem fs;
    std::error_code ec;
    // Creation goes by path, and the entry could change before it is opened, so the verdict comes
    // from `inspectOpened` on the descriptor below.
    if (checked && !makePrivateFolder(fs, temporary, ec)) {
        check = {folder_problem::cannot_create, ec};
        return std::nullopt;
    }
    // If the current folder cannot be read, `ec` skips the open and is reported by the same branch
    // as a failed open.
    const path opened = temporary.empty() ? fs.getcwd(ec) : temporary;
    std::unique_ptr<kelmor::filesystem::base_directory> folder;
    if (!ec) folder = fs.open_entry_directory(nullptr, opened, ec);
    if (ec) {
        check = refusedOpen(AT_FDCWD, opened.toUnixyPath(), ec);
        return std::nullopt;
    }
    // For an unchecked folder `check` keeps its initial value without a problem, so the next line
    // lets it pass.
    if (checked) check = inspectOpened(posix_filesystem::descriptor_of(*folder));
    if (check.problem != folder_problem::none) return std::nullopt;
    return staging_folder(staging, std::move(folder));
}

// The lock lies beside the staging folder, not in it, so `removeAll` leaves it in place: staging
// at "tmp/stage" gives "tmp/stage.lock". `lock` builds the same last name relative to the held
// descriptor, so the two must change together.
path staging_folder::lockFile() const { return path::fromAbstractPath(staging_.toAbstractPath() + ".lock"); }

std::optional<update_lock> staging_folder::lock(bool& waited, std::error_code& ec) const {
    return update_lock::acquireAt(posix_filesystem::descriptor_of(*temporary_), staging_.components.back() + ".lock",
                                  waited, ec);
}

folder_check staging_folder::openStaging() {
    const int parent = posix_filesystem::descriptor_of(*temporary_);
    const std::string& name = staging_.components.back();
    if (!nameable(name)) return {folder_problem::cannot_create, invalid()};
    // An entry that already exists is accepted at this point, whatever it is; the open and the
    // inspection that follow decide whether it can be used.
    if (::mkdirat(parent, name.c_str(), private_folder_mode) != 0 && errno != EEXIST)
        return {folder_problem::cannot_create, last_error()};
    std::error_code ec;
    auto folder = fs_.open_entry_directory(temporary_.get(), staging_, ec);
    if (ec) return refusedOpen(parent, name, ec);
    const folder_check check = inspectOpened(posix_filesystem::descriptor_of(*folder));
    // Kept only after a clean verdict, so a refused folder never becomes the one that staged files
    // are read from or written to.
    if (check.problem == folder_problem::none) folder_ = std::move(folder);
    return check;
}

// Only direct children count: with staging at "tmp/stage", "tmp/stage/ab" is held but
// "tmp/stage/x/ab" is not. That is why the last name alone is enough to reach a file from the
// descriptor.
bool staging_folder::holds(const path& file) const {
    return !file.components.empty() && file.parent_path() == staging_;
}

// Gate for the operations on single files: it yields the name to use and the staging folder's
// descriptor, or -1 with `invalid_argument`. The descriptor is still owned by `folder_`, so
// callers must not close it.
int staging_folder::entryOf(const path& file, std::string& name, std::error_code& ec) const {
    if (!folder_ || !holds(file) || !nameable(file.components.back())) {
        ec = invalid();
        return -1;
    }
    name = file.components.back();
    return posix_filesystem::descriptor_of(*folder_);
}

kelmor::filesystem::file_handle staging_folder::create(const path& file, std::error_code& ec) const {
    std::string name;
    const int folder = entryOf(file, name, ec);
    // The old entry goes first because O_EXCL refuses any existing name. Should something appear
    // between the removal and the open, the creation fails instead of writing into it.
    if (folder < 0 || !remove(file, ec)) return {};
    return streamOf(openRegular(folder, name, O_WRONLY | O_CREAT | O_EXCL, ec), "wb", ec);
}

kelmor::filesystem::file_handle staging_folder::openForReading(const path& file, std::error_code& ec) const {
    std::string name;
    const int folder = entryOf(file, name, ec);
    if (folder < 0) return {};
    return streamOf(openRegular(folder, name, O_RDONLY, ec), "rb", ec);
}

bool staging_folder::remove(const path& file, std::error_code& ec) const {
    std::string name;
    if (entryOf(file, name, ec) < 0) return false;
    return fs_.recursive_remove(folder_.get(), file, ec);
}

// Any failure along the way also answers false, and its reason is dropped. A link is judged as
// itself and so is never a regular file here.
bool staging_folder::isUsersOwn(const path& file) const {
    std::string name;
    std::error_code ec;
    const int folder = entryOf(file, name, ec);
    struct stat info {};
    return folder >= 0 && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool staging_folder::setExecutable(const path& file, bool executable, std::error_code& ec) const {
    std::string name;
    const int folder = entryOf(file, name, ec);
    if (folder < 0) return false;
    // Reading access is enough, since `fchmod` depends on who owns the file and not on how it was
    // opened. Working on the descriptor means the file whose owner is checked is the one whose
    // mode changes.
    const int fd = openRegular(folder, name, O_RDONLY, ec);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ec = last_error();
    } else if (info.st_uid != ::geteuid()) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
    } else {
        // The mask drops the file type and keeps the permission bits. Setting turns 0644 into
        // 0755, clearing turns 0755 back into 0644.
        const mode_t mode = info.st_mode & 07777;
        if (::fchmod(fd, executable ? (mode | execute_bits) : (mode & ~execute_bits)) != 0) ec = last_error();
    }
    ::close(fd);
    return !ec;
}

bool staging_folder::moveTo(const path& file, const path& destination, std::error_code& ec) const {
    std::string name;
    const int folder = entryOf(file, name, ec);
    if (folder < 0) return false;
    const std::string to = destination.toUnixyPath();
    if (!nameable(to)) {
        ec = invalid();
        return false;
    }
    // The source is found from the held descriptor, while a relative destination is resolved from
    // the current folder. The rename replaces an existing file in one step, but fails when the two
    // lie on different filesystems.
    if (::renameat(folder, name.c_str(), AT_FDCWD, to.empty() ? "." : to.c_str()) != 0) {
        ec = last_error();
        return false;
    }
    ec.clear();
    return true;
}

bool staging_folder::removeAll(std::error_code& ec) {
    // The held descriptor is given up before its folder is deleted; operations on staged files are
    // then refused until `openStaging` succeeds again.
    folder_.reset();
    return fs_.recursive_remove(temporary_.get(), staging_, ec);
}
