// Moves the test process into a network namespace of its own, with only its loopback
// interface up. The bootstrap's manifest address has a fixed port, so every test that serves it
// needs that port to itself: CTest runs each test case as its own process, and each gets its
// own loopback this way. Children started afterwards share it.
//
// Needs root (the tests run as root). Call before any thread is started: a namespace change
// applies to the calling thread and the threads it makes afterwards.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kelmor_test {

inline bool enterPrivateNetwork() {
    static bool entered = false;
    if (entered) return true;
    if (::unshare(CLONE_NEWNET) != 0) return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    entered = up;
    return up;
}

}  // namespace kelmor_test
