/*
 * Gives the platform answers for macOS: the yes-or-no ones are constants, and only the system's
 * name is asked for at run time.
 */
#include "platform/Platform.h"

#include "platform/frameworks/ProcessInfo.h"

namespace kelmor::platform {

std::string getOSFriendlyName() { return "OSX " + frameworks::operatingSystemVersionString(); }

bool is64Compatible() { return true; }
bool isWindows() { return false; }
bool isOSX() { return true; }
bool isLinux() { return false; }
bool shouldUseJar() { return false; }

} // namespace kelmor::platform
