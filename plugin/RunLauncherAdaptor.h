#pragma once
// Calls a core's RunLauncher entry point with the five arguments and answers its result, for a
// host that holds the bare function address rather than a LauncherPlugin. `runLauncher` must
// not be null.
int RunLauncherAdaptor(int (*runLauncher)(const char*, const char*, const char*, int, char**), const char* gameDataDir,
                       const char* javaExecutable, const char* lockDir, int argc, char** argv);
