/*
 * Builds the path of the user's Application Support folder, the one search it answers; a request
 * for another directory, or without the user domain, gives an empty list. The folder is neither
 * created nor checked for existence.
 */
#include "platform/frameworks/SearchPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace kelmor::platform::frameworks {
namespace {

std::optional<std::string> homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    // sysconf answers -1 when it has no limit to report, and 16384 bytes are used then.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    if (!found->pw_dir || !*found->pw_dir) return std::nullopt;
    // pw_dir points into the local buffer, so the text must be copied before returning.
    return std::string(found->pw_dir);
}

} // namespace

std::vector<std::string> searchPathForDirectoriesInDomains(unsigned long directory, unsigned long domainMask,
                                                           bool expandTilde) {
    if (directory != ApplicationSupportDirectory || (domainMask & UserDomainMask) == 0) return {};
    constexpr const char* relative = "/Library/Application Support";
    if (!expandTilde) return {std::string("~") + relative};
    const auto home = homeFolder();
    if (!home) return {};
    std::string folder = *home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A home of "/" would otherwise give "//Library/Application Support".
    if (folder == "/") folder.clear();
    return {folder + relative};
}

} // namespace kelmor::platform::frameworks
