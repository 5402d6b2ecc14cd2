#pragma once
// The folders an update keeps checked downloads in must be this user's alone: another user who
// could rename or replace entries there could swap a checked file before it is copied into the
// component. So each is created with mode 0700, and an existing one is used only when it is a
// real folder (not a link to one), owned by the effective user and writable by nobody else.
//
// Checking a folder by its path proves nothing about the next access by path: another user who
// may write a folder above could rename it away and put their own in its place. So
// `staging_folder` holds both folders open from the moment they were checked, and every later
// step (the lock file, each staged file, the clean-up) names its entry through those
// descriptors; a swap above them then changes nothing for the update that holds them.
//
// One update at a time: `update_lock` holds an exclusive `flock` on a lock file for as long as
// it lives; a second holder waits until the first lets go.

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"
#include "filesystem/posix_filesystem.h"

// Why a folder is not fit for checked downloads.
enum class folder_problem { none, not_a_folder, link, foreign_owner, shared_write, cannot_create };

struct folder_check {
    folder_problem problem = folder_problem::none;
    std::error_code error;  // of the failed query or creation
};

// The message for a folder that failed the check, naming it and the "--tmpDir" option, e.g.
// "The folder /tmp/x can be written by other users, so downloads kept there could be swapped
// before they are installed. Give a folder of your own with --tmpDir."
std::string describeFolderProblem(const kelmor::filesystem::path& folder, const folder_check& check);

// An exclusive lock on one file, held until destruction.
class update_lock {
public:
    // Opens (creating it 0600, never through a link) and locks `lockFile`, waiting while another
    // process holds it; `waited` tells whether it had to. Empty with `ec` set on failure.
    static std::optional<update_lock> acquire(const kelmor::filesystem::path& lockFile, bool& waited,
                                              std::error_code& ec);
    // The same for the entry `name` of the open folder `folder` (a descriptor, or AT_FDCWD).
    static std::optional<update_lock> acquireAt(int folder, const std::string& name, bool& waited,
                                                std::error_code& ec);
    update_lock(update_lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    update_lock& operator=(update_lock&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~update_lock();

private:
    explicit update_lock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The temporary folder and the staging folder in it, each opened without following a link and
// checked as above on what was opened. Staged files are named by their path as planned (the
// staging folder's path joined with one name): that text stays what records show, while the
// entry is reached through the held folder. Any other path fails with EINVAL.
//
// Every member is const and uses only the held descriptors, so the download handlers (on the
// network queue's worker) and the content steps (on a thread pool) share one object.
class staging_folder {
public:
    // Creates the temporary folder (the parent of `staging`) when missing (its missing parents
    // with the default mode, itself 0700), opens it and checks it. A parent without names (the current
    // folder, a root) is opened but not checked. Empty, with the reason in `check`, on failure.
    static std::optional<staging_folder> openTemporary(const kelmor::filesystem::path& staging, folder_check& check);

    // The update lock "<staging name>.lock" in the temporary folder, as update_lock::acquire.
    std::optional<update_lock> lock(bool& waited, std::error_code& ec) const;
    kelmor::filesystem::path lockFile() const;
    // Creates the staging folder (0700) in the held temporary folder when missing, opens it
    // and checks it. The staged-file members below need it open.
    folder_check openStaging();

    const kelmor::filesystem::path& stagingPath() const { return staging_; }
    // Whether `file` is a path of the staging folder (its path and one name).
    bool holds(const kelmor::filesystem::path& file) const;

    // A new, empty file for writing: whatever entry has the name (a file left by an earlier
    // attempt or run, a link, a folder) is removed first, then the file is created exclusively,
    // never through a link, with mode 0666 less the umask like any file the updater writes.
    kelmor::filesystem::file_handle create(const kelmor::filesystem::path& file, std::error_code& ec) const;
    // The staged file for reading; a link is never followed.
    kelmor::filesystem::file_handle openForReading(const kelmor::filesystem::path& file, std::error_code& ec) const;
    // Removes the entry with whatever it holds; a missing one counts as removed.
    bool remove(const kelmor::filesystem::path& file, std::error_code& ec) const;
    // Whether the entry is a regular file owned by the effective user: only such a file may be
    // moved into a component, since whoever owns a file can change it after it was checked.
    bool isUsersOwn(const kelmor::filesystem::path& file) const;
    // Sets or clears the three execute bits of a file of the user's own (EPERM for another's,
    // EINVAL for anything but a regular file).
    bool setExecutable(const kelmor::filesystem::path& file, bool executable, std::error_code& ec) const;
    // Renames the staged file to `destination` (a path from the current folder).
    bool moveTo(const kelmor::filesystem::path& file, const kelmor::filesystem::path& destination,
                std::error_code& ec) const;
    // Removes the staging folder with everything in it, through the temporary folder; the
    // staged-file members fail from then on.
    bool removeAll(std::error_code& ec);

private:
    staging_folder(kelmor::filesystem::path staging, std::unique_ptr<kelmor::filesystem::base_directory> temporary)
        : staging_(std::move(staging)), temporary_(std::move(temporary)) {}
    // The descriptor of the staging folder and the name of `file` in it, or -1 with EINVAL.
    int entryOf(const kelmor::filesystem::path& file, std::string& name, std::error_code& ec) const;

    kelmor::filesystem::path staging_;
    kelmor::filesystem::posix_filesystem fs_;
    std::unique_ptr<kelmor::filesystem::base_directory> temporary_;
    std::unique_ptr<kelmor::filesystem::base_directory> folder_;  // the staging folder, once open
};
