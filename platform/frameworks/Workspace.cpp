/*
 * Resolves a bundle folder to the executable inside it and starts that through spawnProcess,
 * returning the first error met.
 */
#include "platform/frameworks/Workspace.h"

#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/InfoPlist.h"
#include "platform/frameworks/Spawn.h"

namespace kelmor::platform::frameworks {

std::error_code launchApplicationAsNewInstance(const std::string& bundleFolder,
                                               const std::vector<std::string>& arguments,
                                               const std::vector<std::pair<std::string, std::string>>& environment) {
    const auto bundle = Bundle::bundleWithPath(bundleFolder);
    if (!bundle) return std::make_error_code(std::errc::no_such_file_or_directory);
    std::string executable = bundle->executablePath();
    // A name from the Info.plist wins over the bundle's own answer: with bundle path /A/B.app and
    // name Foo, /A/B.app/Contents/MacOS/Foo is started.
    if (const auto name = bundleExecutableName(bundle->bundlePath()))
        executable = bundle->bundlePath() + "/Contents/MacOS/" + *name;
    // Filled in by spawnProcess and then dropped, since nothing here tracks the child.
    pid_t child = 0;
    // The new instance lives on after this process exits; it is never waited for.
    return spawnProcess({executable, arguments, std::string(), true, environment}, child);
}

} // namespace kelmor::platform::frameworks
