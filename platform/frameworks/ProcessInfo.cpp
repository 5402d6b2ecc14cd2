/*
 * Asks the system for its version text through uname and for the argument list through /proc,
 * afresh at each call.
 */
#include "platform/frameworks/ProcessInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <iterator>

namespace kelmor::platform::frameworks {

std::string operatingSystemVersionString() {
    utsname name{};
    if (uname(&name) != 0) return "Version  ( )";
    return std::string("Version ") + name.release + " (" + name.sysname + " " + name.version + ")";
}

std::vector<std::string> processArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each argument ends with a NUL, an empty one included.
    std::vector<std::string> arguments;
    std::string::size_type begin = 0;
    // "run\0\0-v\0" gives "run", an empty argument and "-v". Text after the last NUL is not taken,
    // and an unreadable file leaves no text, so no arguments.
    for (auto end = text.find('\0'); end != std::string::npos; end = text.find('\0', begin)) {
        arguments.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return arguments;
}

} // namespace kelmor::platform::frameworks
