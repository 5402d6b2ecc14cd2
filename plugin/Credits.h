#pragma once
// The credits of the open-source libraries the bootstrap is built from, handed to the launcher
// core as JSON text, which shows them to the user.
//
// The process-wide document is built on first use from the built-in texts (BuiltInCredits.h):
// COMMON_LICENSES, then CURL_LICENSES. Merging keeps the first entry of each (name, version)
// pair, compared as byte strings; `url` and `license` play no part, so an entry that repeats a
// known library at the same version is dropped even with another licence text, and the same
// library at another version is added. Text that is not valid credits JSON adds whatever
// entries could be read from it, or none; nothing is reported.
//
// Written form (getSerializedCredits): jsoncpp's default styled layout, one tab per level, keys in
// sorted order, line breaks inside texts escaped:
//     {
//         "libraries" :
//         [
//             {
//                 "license" : "Format: https://www.debian.org/...\nUpstream-Name: sodium\n...",
//                 "name" : "libsodium",
//                 "url" : "https://www.libsodium.org/",
//                 "version" : "1.0.18"
//             },
//     ...
//
// Threads: the first build is guarded, so concurrent first callers wait for one build. After
// that nothing locks: mergeCredits must not run while another thread reads or writes.
#include <string>
#include <vector>

#include "reflection/StructField.h"

struct LicenseInfo {
    REFLECTION_STRUCT(LicenseInfo);
    REFLECTION_FIELD(name, std::string);
    REFLECTION_FIELD(version, std::string);
    REFLECTION_FIELD(url, std::string);
    REFLECTION_FIELD(license, std::string);

    LicenseInfo() = default;
    LicenseInfo(const std::string& name, const std::string& version, const std::string& url,
                const std::string& license);
    LicenseInfo(const LicenseInfo&) = default;
    LicenseInfo& operator=(const LicenseInfo&) = default;
};

struct Credits {
    REFLECTION_STRUCT(Credits);
    // In the order of first appearance.
    REFLECTION_FIELD(libraries, std::vector<LicenseInfo>);

    Credits() = default;
    Credits(const Credits&) = default;
    Credits& operator=(const Credits&) = default;
    ~Credits();
};

// Registers the descriptions of Credits, LicenseInfo and their vector (making the first value of
// either does the same, so the calls below work without it).
void registerLicenseTypes();

// The process-wide document, built on first use; it lives until process exit.
const Credits& getCredits();

// Builds the document if needed, then merges `json` into it by the rule above. Null adds nothing.
void mergeCredits(const char* json);

// The process-wide document as JSON text.
std::string getSerializedCredits();

// The merge rule applied to any document (the process-wide one goes through it too).
void mergeCreditsInto(Credits& document, const char* json);
