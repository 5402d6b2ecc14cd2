#pragma once
// How far loading the launcher core got. The value moves once, inside the LauncherPlugin
// constructor, from NotLoaded to one of the other four, and never changes afterwards. The
// numbers are part of the core interface's history: they keep their values.
#include <cstdint>
#include <ostream>

enum class LoadStatus : std::int32_t {
    NotLoaded = 0,             // loading has not finished
    LoadErrorNotPresent = 1,   // no bundle can be made from the path
    LoadErrorABIMismatch = 2,  // a required entry point is missing, or the interface version is not 1
    LoadErrorBadType = 3,      // the core refused the requested launcher type
    Loaded = 4,                // ready: every wrapper operation may be called
};

// "NotLoaded", "LoadErrorNotPresent", ... as in the load-failure message; "INVALID" for any
// other value.
const char* loadStatusName(LoadStatus status);

inline std::ostream& operator<<(std::ostream& out, LoadStatus status) { return out << loadStatusName(status); }
