#pragma once
// The build constants: texts fixed when the program is built, one instance for the process.
//
// What callers may rely on:
//  - `BuildConfig` is constant-initialised (its fields point at string literals), so it is
//    readable from any static initialiser and any static destructor of the program, whatever
//    the order in which the files are linked or the static objects are made and destroyed.
//  - Every field is a NUL-terminated text that is never null; empty where noted.
//  - The values are CMake cache settings (KELMOR_BUILD_NUMBER, KELMOR_BUILD_TIME,
//    KELMOR_COMMIT_HASH, KELMOR_UPDATE_MANIFEST_URL, KELMOR_JAVA_MAIN_CLASS,
//    KELMOR_APP_DATA_NAME, KELMOR_SHORT_LINK_URL, KELMOR_SECOND_LAUNCHER_TYPE); configure
//    refuses a revision that is not 40 lower-case hexadecimal digits and a plain-http manifest
//    address to any host but the loopback one.
//
// A local build, for example, holds:
//     version            "744"
//     buildTime          "2026-12-19T03:00:00Z"  (SOURCE_DATE_EPOCH, else configure time; UTC)
//     commitHash         the checkout's revision, or 40 zeros outside a checkout
//     updateManifestURL  "http://127.0.0.1:18765/v1/products/launcher/<40 hex>/mac-os.json"

struct Config {
    const char* version;             // build number of the bootstrap
    const char* buildTime;           // ISO 8601 in UTC with a "Z" suffix
    const char* commitHash;          // source revision: 40 lower-case hexadecimal digits
    const char* updateManifestURL;   // product manifest on the content backend
    const char* javaMainClass;       // main class of the Java launcher
    const char* appDataName;         // name of the per-user data folder
    const char* shortLinkURL;        // short-link address; empty unless the build sets one
    const char* secondLauncherType;  // the other launcher type the core may be started as
};

extern constinit const Config BuildConfig;
