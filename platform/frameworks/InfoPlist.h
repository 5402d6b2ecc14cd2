#pragma once
// Stand-in for the one Info.plist answer the launch services need: the name of a bundle's
// executable (CFBundleExecutable in `B/Contents/Info.plist`, XML form). Internal to the
// frameworks layer.
#include <optional>
#include <string>

namespace kelmor::platform::frameworks {

// Nothing when the file is missing, unreadable, or names no executable (an empty name, or one
// with a "/" that would leave Contents/MacOS, counts as none).
std::optional<std::string> bundleExecutableName(const std::string& bundleFolder);

} // namespace kelmor::platform::frameworks
