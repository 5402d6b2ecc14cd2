#pragma once
// Stand-in for NSProcessInfo: the operating-system version text and the process's arguments.
#include <string>
#include <vector>

namespace kelmor::platform::frameworks {

// "Version " + release + " (" + system name + " " + build version + ")", from uname; only
// "Version  ( )" with empty parts should uname ever fail.
std::string operatingSystemVersionString();

// The arguments the process was started with, its own path first, byte for byte as the kernel
// keeps them (/proc/self/cmdline); empty when they cannot be read.
std::vector<std::string> processArguments();

} // namespace kelmor::platform::frameworks
