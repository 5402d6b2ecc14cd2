/*
 * Picks one base folder by platform and builds both component folders from it, without touching
 * the file system.
 */
#include "application/ComponentFolders.h"

ComponentFolders componentFolders(bool isOSX, bool isLinux, const kelmor::filesystem::path& workDir,
                                  const kelmor::filesystem::path& applicationDir,
                                  const kelmor::filesystem::path& givenLauncherDir, const std::string& jreName) {
    // Windows installs the components beside the application; the others in the data folder.
    const bool inWorkDir = isOSX || isLinux;
    const kelmor::filesystem::path& base = inWorkDir ? workDir : applicationDir;
    ComponentFolders folders;
    // On Linux with workDir /d, an empty given folder yields /d/launcher, while a given /g is
    // returned unchanged and the runtime still goes under /d/runtime.
    folders.launcherDir = givenLauncherDir.empty() ? base / (inWorkDir ? "launcher" : "game") : givenLauncherDir;
    folders.runtimeDir = base / "runtime" / jreName;
    return folders;
}
