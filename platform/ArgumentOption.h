#pragma once
// The value after an option given as a whole argument ("--name value"); internal to platform.
#include <optional>
#include <string>
#include <vector>

namespace kelmor::platform {

// The element after the first element equal to `option`; nothing when absent or last.
std::optional<std::string> optionValue(const std::vector<std::string>& args, const std::string& option);

} // namespace kelmor::platform
