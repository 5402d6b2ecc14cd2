#pragma once
// The bootstrap's relaunch after a successful update: the application bundle is started again
// as a new instance, and this one then finishes and exits.
//
// What callers may rely on:
//  - The new instance receives argv[1] to argv[argc-1] unchanged and in order, so that it and
//    the launcher core it may start read the same options as this process ("--repair" among
//    them, also where it is the value of the option before it, as in `--workDir --repair`).
//        argv: /x/Orvalinth --workDir --repair -psn_0_1
//        new instance: --workDir --repair -psn_0_1
//  - Its environment is this process's with RelaunchMark::kVariable set to `mark`'s count plus
//    one (RelaunchMark.h), so it treats the bootstrap as current and a forced update as a
//    normal one, and hands off no more once the count reaches the bound; the launcher core never
//    sees the mark among its arguments. `mark` must still allow a hand-off.
//  - Before the new instance is asked for, this process stops writing its log file (when it
//    has one open), since the new instance truncates the same file; of its later lines only
//    warnings and errors go to standard error. When the workspace service refuses, the file is reopened for appending,
//    so the failure is in it.
//  - A refusal (the bundle's executable missing or not executable) is an error event and a
//    message box under `Settings::messageTitle`; the result is then 1, else 0.
//
// Main thread only.
#include <string>
#include <vector>

#include "application/Settings.h"
#include "application/utils/RelaunchMark.h"

int relaunch(int argc, char** argv, Settings& settings, const RelaunchMark& mark);

// The launch arguments of the new instance (see above).
std::vector<std::string> relaunchArguments(int argc, char** argv);
