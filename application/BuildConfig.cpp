#include "application/BuildConfig.h"

// The values come from the build (BuildConfig.cmake); a file compiled without them is a build
// fault, not a reason to fall back to a guess.
#if !defined(KELMOR_BUILD_NUMBER) || !defined(KELMOR_BUILD_TIME) || !defined(KELMOR_COMMIT_HASH) ||               \
    !defined(KELMOR_UPDATE_MANIFEST_URL) || !defined(KELMOR_JAVA_MAIN_CLASS) || !defined(KELMOR_APP_DATA_NAME) || \
    !defined(KELMOR_SHORT_LINK_URL) || !defined(KELMOR_SECOND_LAUNCHER_TYPE)
#error "the build constants must be defined by the build (application/BuildConfig.cmake)"
#endif

// constinit: the object is part of the program image, so there is no construction to order
// against other static objects and no destruction before theirs.
constinit const Config BuildConfig{
    KELMOR_BUILD_NUMBER,    KELMOR_BUILD_TIME,    KELMOR_COMMIT_HASH,    KELMOR_UPDATE_MANIFEST_URL,
    KELMOR_JAVA_MAIN_CLASS, KELMOR_APP_DATA_NAME, KELMOR_SHORT_LINK_URL, KELMOR_SECOND_LAUNCHER_TYPE,
};
