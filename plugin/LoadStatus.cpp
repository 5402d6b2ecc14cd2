/*
 * Maps a load status to a string literal with its enumerator's name, which the caller must not
 * free.
 */
#include "plugin/LoadStatus.h"

const char* loadStatusName(LoadStatus status) {
    switch (status) {
        case LoadStatus::NotLoaded: return "NotLoaded";
        case LoadStatus::LoadErrorNotPresent: return "LoadErrorNotPresent";
        case LoadStatus::LoadErrorABIMismatch: return "LoadErrorABIMismatch";
        case LoadStatus::LoadErrorBadType: return "LoadErrorBadType";
        case LoadStatus::Loaded: return "Loaded";
    }
    // Reached only by a value outside the cases above, such as one cast from an integer.
    return "INVALID";
}
