#pragma once
// The updater mode: the second main flow, which performs updates in process instead of handing
// them to the updater executable.
//
// commonMain builds the settings from `args` (commonSetup: locale, options, folders, the
// process's current folder, the start-up lines), stops with 1 when the work folder or the
// application folder is unusable (an error event and a message box), builds the launcher
// configuration (one product-manifest request on `queue`) and then, on macOS:
//  - when the bootstrap must change: updates the bootstrap's folder (the application bundle)
//    and returns 0, or 1 after an error event and a message box when that failed; under
//    "--repair" (forced updates) it goes on to the components in the same run, because under
//    the relaunch mark the relaunched bootstrap counts a forced update as a normal one;
//  - otherwise (or then): updates the launcher core and then the Java runtime where the
//    configuration asks for it, each with its message box on failure; 0, or 1 after the first
//    failure (the runtime is not tried after a launcher failure). The launcher is not started.
// A run in which nothing needs an update makes no window call and returns 0. Under the relaunch
// mark of the bootstrap that started it (RelaunchMark.h, in the environment) the bootstrap
// counts as current, so the components are updated, and a forced update counts as a normal one.
// Windows and Linux have their own branches (UpdaterFlow.h); an unknown platform returns 1.
//
// The host must first start the network library and register the manifest types; opening a
// log file and naming the error client's release are its choice, not done here. `window` is
// not null and outlives the call; it is called from this thread and from the queue's worker.
// Main thread only.
#include <string>
#include <vector>

#include "application/Window.h"
#include "common/src/net/NetQueue.h"

int commonMain(kelmor::net::NetQueue& queue, Window* window, std::vector<std::string>& args);
