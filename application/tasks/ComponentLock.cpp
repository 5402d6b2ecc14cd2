#include "application/tasks/ComponentLock.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "application/tasks/ExclusiveFlock.h"

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

}  // namespace

std::optional<component_lock> component_lock::acquire(const kelmor::filesystem::path& folder,
                                                      const std::function<void()>& beforeWaiting,
                                                      std::error_code& ec) {
    const std::string text = folder.toUnixyPath();
    // Read-only is enough for flock, and a folder the user may not write can still be locked.
    const int fd = ::open(text.empty() ? "." : text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ec = last_error();
        return std::nullopt;
    }
    if (!lockExclusively(fd, beforeWaiting, ec)) {
        ::close(fd);
        return std::nullopt;
    }
    return component_lock(fd);
}

component_lock::~component_lock() {
    if (fd_ >= 0) ::close(fd_);
}
