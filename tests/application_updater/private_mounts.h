// Mounts for the tests that give the updater a small or a separate disk: the test process moves
// into a mount namespace of its own first, so its mounts vanish with it whatever way it ends,
// and the updater executables it starts see them too.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelmor_test {

inline bool enterPrivateMounts() {
    static bool entered = false;
    if (!entered) entered = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

inline bool mountTmpfs(const std::filesystem::path& folder, const std::string& size) {
    std::filesystem::create_directories(folder);
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("mode=0700,size=" + size).c_str()) == 0;
}

inline bool resize(const std::filesystem::path& folder, const std::string& size) {
    return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT, ("size=" + size).c_str()) == 0;
}

inline std::uintmax_t usedBytes(const std::filesystem::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return 0;
    return (info.f_blocks - info.f_bfree) * info.f_frsize;
}

}  // namespace kelmor_test
