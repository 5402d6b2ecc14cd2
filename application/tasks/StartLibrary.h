#pragma once
// Starting the launcher once the update decision is made: as the native core plug-in
// (StartLibrary) or, where the launcher is a Java program, as a jar (StartJar). Both run on the
// calling thread (the main thread) and block until the launcher ends.
//
// StartLibrary resolves the game-data folder, the runtime's java executable and the launcher
// folder to absolute paths (each must exist), loads "launcher.bundle" from the launcher folder
// as launcher type Orvalinth and hands it, in this order: the bootstrap's log (only when the
// log file is open), the build's version, revision and build time, the credits JSON text, the
// built-in product manifest address (even when the run used a channel's), then runs it with
// the game-data folder, the java path, the lock folder ("" without "--lockDir") and the
// caller's argc/argv unchanged.
//     true:  the core was loaded and RunLauncher returned, whatever it returned (the result is
//            only logged: "Launcher ended with 7").
//     false: a folder has no absolute form or the platform has no core file name (Error log
//            line and error event each), or the core did not load ("Couldn't load launcher
//            core from <path>: <status>" as Error log line, Error breadcrumb "startup" and a
//            message box under Settings::messageTitle).
// Nothing is left behind either way; the core's bundle is released before it returns.
//
// StartJar runs <runtimeDir>/<java> with javaLaunchArguments() in the work folder and waits;
// true when the program was started (its exit status is not examined), false when it could
// not be started (File logs why).
#include <string>
#include <vector>

#include "application/ProxyInformation.h"
#include "application/Settings.h"

bool StartLibrary(Settings& settings, int argc, char** argv);

bool StartJar(Settings& settings);

// The java program's arguments, in order: "-cp", <launcherDir>/<jarName>, the main class,
// "--winTen" when `osName` contains "Windows 10", "--proxyHost" <host> "--proxyPort" <port>
// when both are set, then Settings::getJavaArguments().
//     Windows 10, no proxy: -cp /w/launcher/launcher.jar net.orvalinth.launcher.Main --winTen --workDir /w
std::vector<std::string> javaLaunchArguments(const Settings& settings, const std::string& osName,
                                             const ProxyInformation& proxy);
