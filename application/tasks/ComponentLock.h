#pragma once
// One updater at a time per component folder.
//
// Two updaters may share nothing but the folder they update (each has its own temporary and
// staging folder), so the lock is taken on the component folder itself: an exclusive `flock` on
// a descriptor of the folder, held for as long as the `component_lock` lives. A lock file
// beside the folder would need a parent the user can write, which an installed component does
// not always have. The lock follows the folder, not its name: a link to the folder locks the
// folder. A second holder waits until the first lets go, for as long as that takes; the lock
// goes with the process, so a killed updater never leaves it taken.
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "filesystem/path.h"

class component_lock {
public:
    // Locks the existing folder `folder`, calling `beforeWaiting` once when another process holds
    // it and this one is about to wait. Empty with `ec` set when the folder cannot be opened or
    // locked.
    static std::optional<component_lock> acquire(const kelmor::filesystem::path& folder,
                                                 const std::function<void()>& beforeWaiting, std::error_code& ec);

    component_lock(component_lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    component_lock& operator=(component_lock&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    component_lock(const component_lock&) = delete;
    component_lock& operator=(const component_lock&) = delete;
    ~component_lock();

private:
    explicit component_lock(int fd) : fd_(fd) {}
    int fd_ = -1;
};
