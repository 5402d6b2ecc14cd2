/*
 * Finds an option's value by position alone, so a following element that looks like an option is
 * still returned as the value.
 */
#include "platform/ArgumentOption.h"

#include <algorithm>

namespace kelmor::platform {

std::optional<std::string> optionValue(const std::vector<std::string>& args, const std::string& option) {
    const auto found = std::find(args.begin(), args.end(), option);
    if (found == args.end() || std::next(found) == args.end()) return std::nullopt;
    return *std::next(found);
}

} // namespace kelmor::platform
