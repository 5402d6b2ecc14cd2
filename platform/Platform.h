#pragma once
// The questions whose answers depend on the operating system (macOS): the per-user data folder,
// the running executable and its application folder, the system's name, where the Java
// executable lies in a runtime folder, the fixed platform answers, and a modal message box.
//
// Nothing here throws or keeps state. A missing answer has a fall-back: "." for the data folder,
// an empty path for an executable path that does not fit the loader's buffer.
// "--nativeExecutable" and "--nativeStartupPath" are honoured as whole arguments followed by
// their value (the updater executable is started with them).
#include "filesystem/path.h"

#include <string>
#include <vector>

namespace kelmor::platform {

kelmor::filesystem::path getAppDataRootPath();
// The data folder joined with `name`; without a data folder, "." alone (no `name`).
kelmor::filesystem::path getAppDataFolder(const std::string& name);

kelmor::filesystem::path getApplicationExecutableName(const std::vector<std::string>& args);
// The bundle's "Contents" folder; an empty `args` gives an empty path.
kelmor::filesystem::path getApplicationDir(const std::vector<std::string>& args);

std::string getOSFriendlyName();
// Relative: callers join it to the Java runtime folder.
kelmor::filesystem::path getJavaExecutablePath();

// Shows `headline` over `text` with one "OK" button and answers the alert's response.
// Main thread only.
int showMessageBox(std::string text, std::string headline);

bool is64Compatible();
bool isWindows();
bool isOSX();
bool isLinux();
// False: the launcher core starts as a native plug-in here, never as a jar.
bool shouldUseJar();

} // namespace kelmor::platform
