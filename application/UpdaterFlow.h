#pragma once
// The parts of the updater mode (main.h), apart so that every platform's branch can be run
// whatever the platform the program was built for. Internal to the application.
//
// Each branch starts after the settings were built and checked:
//  - Windows: the exact argument "--clean" removes the installation's files from the current
//    folder and returns 0; "--repair" returns 0 at once; otherwise the bootstrap's folder, or
//    else the components, then the launcher is started (as a jar or as the plug-in library).
//  - macOS: as main.h says.
//  - Linux: a bootstrap that needs an update is only recorded (Warning), then the components.
//  - Unknown: an error event "Unrecognized OS!" and 1, since nothing was done.
#include <string>
#include <vector>

#include "application/Settings.h"
#include "application/Window.h"
#include "application/utils/LauncherConfiguration.h"
#include "common/src/net/NetQueue.h"

enum class UpdaterPlatform { Windows, MacOS, Linux, Unknown };

// The platform queries asked in the order Windows, macOS, Linux.
UpdaterPlatform currentUpdaterPlatform();

// commonMain for the given platform.
int runUpdaterMode(UpdaterPlatform platform, kelmor::net::NetQueue& queue, Window& window,
                   std::vector<std::string>& args);

int runWindowsBranch(kelmor::net::NetQueue& queue, Window& window, Settings& settings);
int runMacOSBranch(kelmor::net::NetQueue& queue, Window& window, Settings& settings);
int runLinuxBranch(kelmor::net::NetQueue& queue, Window& window, Settings& settings);

// The launcher component (the Java launcher where the platform uses a jar, else the core), then
// the Java runtime, each only when the configuration asks for it; a message box and false at
// the first failure.
bool updateCommonComponents(kelmor::net::NetQueue& queue, Settings& settings, Window& window,
                            LauncherConfiguration& configuration);
