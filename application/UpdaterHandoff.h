#pragma once
// The hand-off from the bootstrap to the bundle's updater executable, and the relaunch after
// it succeeded.
//
// The updater is "Contents/Orvalinth Updater.app/Contents/MacOS/nativeUpdater" inside the main
// bundle B, started in B with the arguments
//     --nativePath B --nativeStartupPath B/Contents --nativeExecutable <Settings::executablePath>
// followed by argv[1] to argv[argc-1] of the process (not the two elements the settings
// appended). The bootstrap's log file is never handed to it (it is close-on-exec). For a
// relaunched instance the updater's environment carries this instance's relaunch mark
// (RelaunchMark.h), so it treats the bootstrap as current and a forced update as a normal one
// and goes on to the components; a first instance's updater gets no mark. `mark` must still
// allow a hand-off.
//
// Result, main's exit code: 1 when the updater cannot be started (missing, not executable), is
// ended by a signal or exits with a status other than 0 (an error event each, no relaunch);
// otherwise the result of relaunch() (Relaunch.h): 0, or 1 when the relaunch is refused.
//
// Main thread only; blocks until the updater has exited.
#include <string>
#include <vector>

#include "application/Settings.h"
#include "application/utils/RelaunchMark.h"

int handOffToUpdater(int argc, char** argv, Settings& settings, const RelaunchMark& mark);

// The updater's arguments for bundle folder `bundle` (see above).
std::vector<std::string> updaterArguments(const std::string& bundle, const Settings& settings, int argc, char** argv);

inline constexpr const char* kUpdaterInBundle = "Contents/Orvalinth Updater.app/Contents/MacOS/nativeUpdater";
