#pragma once
// The folders an update keeps checked downloads in must be this user's alone: another user who
// could rename or replace entries there could swap a checked file before it is copied into the
// component. So each is created with mode 0700, and an existing one is used only when it is a
// real folder (not a link to one), owned by the effective user and writable by nobody else.
//
// One update at a time: `update_lock` holds an exclusive `flock` on a lock file for as long as
// it lives; a second holder waits until the first lets go.

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "filesystem/path.h"

// Why a folder is not fit for checked downloads.
enum class folder_problem { none, not_a_folder, link, foreign_owner, shared_write, cannot_create };

struct folder_check {
    folder_problem problem = folder_problem::none;
    std::error_code error;  // of the failed query or creation
};

// Creates `folder` when missing (its missing parents with the default mode, itself 0700), then
// checks it as above.
folder_check ensurePrivateFolder(const kelmor::filesystem::path& folder);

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
