#pragma once
// Stand-in for the workspace service's "launch application as a new instance": the bundle's
// executable is started detached (a new session, not waited for) with the given arguments and
// the caller's environment, plus `environment` (name, value) on top of it. Like every child, it
// holds only the standard descriptors and starts with SIGPIPE and SIGCHLD at their defaults.
//
// The executable is the one the bundle's Info.plist names (CFBundleExecutable), as the launch
// services find it; without that entry, the bundle's executable as `Bundle` answers it. So a
// bundle whose running executable was replaced on disk starts the new file, not the old one.
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kelmor::platform::frameworks {

// Error when `bundleFolder` is not a bundle or its executable cannot be started (missing, not
// executable).
std::error_code launchApplicationAsNewInstance(const std::string& bundleFolder,
                                               const std::vector<std::string>& arguments,
                                               const std::vector<std::pair<std::string, std::string>>& environment = {});

} // namespace kelmor::platform::frameworks
