#include "util/ThreadName.h"

#include <pthread.h>

namespace utils {

void set_thread_name(const std::string& name) {
#if defined(__linux__)
    // The kernel refuses (ERANGE) names longer than 15 bytes plus the terminator; cut instead.
    constexpr std::size_t maxLength = 15;
    const std::string cut = name.substr(0, maxLength);
    (void)pthread_setname_np(pthread_self(), cut.c_str());
#else
    (void)name;
#endif
}

} // namespace utils
