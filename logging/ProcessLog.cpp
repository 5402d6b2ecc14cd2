/*
 * Makes the log state on first use and flags its end, so that lines logged later in static
 * destruction are dropped instead of reaching destroyed members.
 */
#include "logging/ProcessLog.h"

#ifndef KELMOR_LOG_PUBLIC_KEY
#error "KELMOR_LOG_PUBLIC_KEY must be defined by the build (64 hex digits, or empty)"
#endif

namespace logging::detail {

constinit std::atomic<bool> isAlive{true};
constinit std::atomic<bool> isDefault{true};

ProcessLog::ProcessLog() : sealer(KELMOR_LOG_PUBLIC_KEY) {}

ProcessLog::~ProcessLog() {
    // The release store pairs with the acquire load in LogSystem::output.
    isAlive.store(false, std::memory_order_release);
}

ProcessLog& processLog() {
    static ProcessLog state;
    return state;
}

}  // namespace logging::detail
