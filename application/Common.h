#pragma once
// The start-up step both main flows share (the bootstrap entry and the updater mode).
//
// commonSetup sets the C library's locale for every category from the environment, builds the
// settings from `args` (see Settings.h for what that changes in the process) and writes the
// run-time information. Each start-up line is an Info log line and an Info breadcrumb of
// category "config" from one statement, in this order: "Native Launcher Version: ",
// "Operating System: ", "Application Data directory: ", "Executable Path: ",
// "App Directory dir: ", "Game data directory: ", "Launcher dir: ", "Java dir: ",
// "TmpDir dir: ", "x64: ", then the proxy lines (none on this platform). Main thread only.
#include <string>
#include <vector>

#include "application/Settings.h"

Settings commonSetup(std::vector<std::string>& args);

void printRuntimeInfo(const Settings& settings);

// One line for each proxy setting in use; this platform has none, so it writes nothing.
void printProxyInformation();
