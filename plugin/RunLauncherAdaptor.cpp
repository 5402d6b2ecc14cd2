/*
 * Forwards a launch to a bare entry point, arguments unchanged; the null check is an assert,
 * absent under NDEBUG.
 */
#include "plugin/RunLauncherAdaptor.h"

#include <cassert>

int RunLauncherAdaptor(int (*runLauncher)(const char*, const char*, const char*, int, char**), const char* gameDataDir,
                       const char* javaExecutable, const char* lockDir, int argc, char** argv) {
    assert(runLauncher && "RunLauncherAdaptor needs an entry point");
    return runLauncher(gameDataDir, javaExecutable, lockDir, argc, argv);
}
