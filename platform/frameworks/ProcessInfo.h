#pragma once
// Stand-in for NSProcessInfo's operating-system version text.
#include <string>

namespace kelmor::platform::frameworks {

// "Version " + release + " (" + system name + " " + build version + ")", from uname; only
// "Version  ( )" with empty parts should uname ever fail.
std::string operatingSystemVersionString();

} // namespace kelmor::platform::frameworks
