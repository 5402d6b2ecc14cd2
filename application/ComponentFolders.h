#pragma once
// Where the launcher and the Java runtime live, by platform. A pure function, so every
// platform's rule can be checked on any machine.
//
//     macOS and Linux: launcher = workDir/launcher,   runtime = workDir/runtime/<jreName>
//     Windows:         launcher = applicationDir/game, runtime = applicationDir/runtime/<jreName>
//
// A launcher folder given on the command line (`givenLauncherDir` not empty) is kept; the
// runtime folder always follows the rule.
#include <string>

#include "filesystem/path.h"

struct ComponentFolders {
    kelmor::filesystem::path launcherDir;
    kelmor::filesystem::path runtimeDir;
};

// "Windows" is any platform that is neither macOS nor Linux.
ComponentFolders componentFolders(bool isOSX, bool isLinux, const kelmor::filesystem::path& workDir,
                                  const kelmor::filesystem::path& applicationDir,
                                  const kelmor::filesystem::path& givenLauncherDir, const std::string& jreName);
