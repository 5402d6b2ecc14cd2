#pragma once
// Stand-in for the workspace service's "launch application as a new instance": the bundle's
// executable is started detached (a new session, not waited for) with the given arguments.
#include <string>
#include <system_error>
#include <vector>

namespace kelmor::platform::frameworks {

// Error when `bundleFolder` is not a bundle or its executable cannot be started.
std::error_code launchApplicationAsNewInstance(const std::string& bundleFolder,
                                               const std::vector<std::string>& arguments);

} // namespace kelmor::platform::frameworks
