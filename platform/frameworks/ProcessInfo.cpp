#include "platform/frameworks/ProcessInfo.h"

#include <sys/utsname.h>

namespace kelmor::platform::frameworks {

std::string operatingSystemVersionString() {
    utsname name{};
    if (uname(&name) != 0) return "Version  ( )";
    return std::string("Version ") + name.release + " (" + name.sysname + " " + name.version + ")";
}

} // namespace kelmor::platform::frameworks
