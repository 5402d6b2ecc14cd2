#pragma once
// The bootstrap's relaunch after a successful update: the application bundle is started again
// as a new instance, and this one then finishes and exits.
//
// What callers may rely on:
//  - The new instance receives argv[1] to argv[argc-1] in order, except the elements that the
//    settings take as "--repair" (those beginning with it, in any case): the updater has just
//    repaired the components, and passing it on would force the same update on every run.
//        argv: /x/Orvalinth --workDir=/d --REPAIR --repairNow -psn_0_1
//        new instance: --workDir=/d -psn_0_1
//  - Its environment is this process's with LauncherConfiguration::kRelaunchedVariable set to
//    "1", so it treats the bootstrap as current (LauncherConfiguration::Instance::Relaunched)
//    without anything the launcher core would see among its arguments.
//  - Before the new instance is asked for, this process stops writing its log file (when it
//    has one open), since the new instance truncates the same file; its later lines go to
//    standard error. When the workspace service refuses, the file is reopened for appending,
//    so the failure is in it.
//  - A refusal (the bundle's executable missing or not executable) is an error event and a
//    message box under `Settings::messageTitle`; the result is then 1, else 0.
//
// Main thread only.
#include <string>
#include <vector>

#include "application/Settings.h"

int relaunch(int argc, char** argv, Settings& settings);

// The launch arguments of the new instance (see above).
std::vector<std::string> relaunchArguments(int argc, char** argv);
