#pragma once
// Internal to the log library: the process-wide log state behind the free functions of Log.h.
//
// The state is one function-local static, made by the first call of processLog(), which may come
// from any static initialiser of any file. Two flags live outside it as constant-initialised
// atomics, readable from any thread at any time, before the state exists and after it is gone.
#include <atomic>

#include "logging/LogSystem.h"
#include "logging/Sealer.h"

namespace logging::detail {

struct ProcessLog {
    ProcessLog();
    ~ProcessLog();  // clears isAlive before any member goes

    // The process-wide handle (the address logging::share() hands out).
    LogHandle logSystem;
    // The file handler stored by logging::open, reinstalled by logging::resetLogHandler.
    LineHandler defaultLogHandler;
    // The one sealing session of the process.
    Sealer sealer;
};

// Makes the state on the first call. Must not be called once isAlive is false.
ProcessLog& processLog();

// False once the process log state has been destroyed at exit: lines are dropped from then on.
extern std::atomic<bool> isAlive;
// True until logging::open (either form) or logging::setLogHandler has run.
extern std::atomic<bool> isDefault;

}  // namespace logging::detail
