/*
 * Reads the running program's path from the /proc/self/exe link into a growing buffer, then copies
 * it to the caller only if it fits together with its NUL.
 */
#include "platform/frameworks/ExecutablePath.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace kelmor::platform::frameworks {

int getExecutablePath(char* buffer, std::uint32_t* size) {
    // readlink truncates silently, so grow until the answer is shorter than the buffer.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0) return -1;
        // A length equal to the buffer's may mean a cut-off path, so a 256-byte path takes a
        // second round with 512 bytes.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        if (target.size() >= (1u << 20)) return -1;
        target.resize(target.size() * 2);
    }
    const std::size_t needed = target.size() + 1;
    if (!buffer || needed > *size) {
        *size = static_cast<std::uint32_t>(needed);
        return -1;
    }
    std::memcpy(buffer, target.c_str(), needed);
    return 0;
}

} // namespace kelmor::platform::frameworks
