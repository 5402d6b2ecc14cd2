/*
 * Finds the per-user data folder by running the search anew at each call and taking its first
 * result.
 */
#include "platform/Platform.h"

#include "platform/frameworks/SearchPaths.h"

namespace kelmor::platform {
namespace {

std::vector<std::string> applicationSupportFolders() {
    namespace fw = kelmor::platform::frameworks;
    return fw::searchPathForDirectoriesInDomains(fw::ApplicationSupportDirectory, fw::UserDomainMask, true);
}

} // namespace

kelmor::filesystem::path getAppDataRootPath() {
    const auto folders = applicationSupportFolders();
    if (folders.empty()) return kelmor::filesystem::path::fromUnixyPath(".");
    return kelmor::filesystem::path::fromUnixyPath(folders.front());
}

kelmor::filesystem::path getAppDataFolder(const std::string& name) {
    const auto folders = applicationSupportFolders();
    if (folders.empty()) return kelmor::filesystem::path::fromUnixyPath(".");
    // With a home of /home/u and the name "logs" this is /home/u/Library/Application Support/logs.
    return kelmor::filesystem::path::fromUnixyPath(folders.front()) / name;
}

} // namespace kelmor::platform
