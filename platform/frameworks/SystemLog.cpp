#include "platform/frameworks/SystemLog.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace kelmor::platform::frameworks {

void systemLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string line;
    if (length > 0) {
        line.resize(static_cast<std::size_t>(length));
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    va_end(args);

    // The formatted text is passed as data, never as a format of its own.
    syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace kelmor::platform::frameworks
