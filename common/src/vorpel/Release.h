#pragma once
// One version of a component as a set of relative paths: regular files (content SHA-1, size,
// executable flag), directories, symbolic links with their targets and, for a release that
// comes from the content backend, the download sources of every content keyed by its SHA-1.
//
// The same model describes both sides of an update: the target, built from a release
// manifest, and the installed tree, built by walking a folder and hashing its files on the
// "sha1_worker" pool of eight threads.
//
// The builders never throw. Each problem clears `valid` and writes one line to standard error;
// an invalid release keeps what was gathered and must not be installed. A release built from a
// manifest is outside input made safe: when it is valid, every path in it is relative, free of
// ".." and NUL bytes, valid UTF-8, listed as one kind only, and no two of its entries are one
// name on a case-insensitive disk; every content SHA-1 is 40 lower-case hex digits; every link
// resolves inside the release's folder on case-sensitive and case-insensitive disks alike; and
// the file sizes, and the served sizes, add up to at most the largest signed 64-bit value.
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "common/src/vorpel/ReleaseEntries.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace vorpel {

struct ReleaseManifest;

struct release {
    using path = kelmor::filesystem::path;
    using path_order = kelmor::filesystem::fast_path_compare;
    using path_set = std::set<path, path_order>;
    using source_set = std::set<source_entry, source_entry_sorting>;

    std::map<std::string, source_set> sources;  // by content SHA-1; empty for an inspected folder
    bool valid = true;
    path_set directories;
    std::map<path, file_entry, path_order> files;
    std::map<path, path, path_order> links;  // link to its target, as written

    static release fromVorpelManifest(const ReleaseManifest& manifest);
    // An unreadable text gives an empty invalid release.
    static release fromVorpelManifestContents(const std::string& text);
    // A file that cannot be read gives an empty invalid release with `ec` set.
    static release fromVorpelManifestFile(kelmor::filesystem::base_filesystem& fs, const path& file,
                                          std::error_code& ec);

    // The tree under root. `ec` holds the walk's or a query's error when one stopped it.
    static release fromInspectedFolder(kelmor::filesystem::base_filesystem& fs, const path& root,
                                       std::error_code& ec);
    // The same, leaving out the entries at the paths in `leftOut` (relative to root) and all
    // below them: they are neither read nor recorded. An invalid release that left `ec` clear
    // has `finding` say what made it so, the first such entry and what it is (e.g. "/a/pipe is a
    // fifo").
    static release fromInspectedFolder(kelmor::filesystem::base_filesystem& fs, const path& root,
                                       const path_set& leftOut, std::error_code& ec, std::string& finding);
    // The same, reusing and then updating the SHA-1 values kept in cacheFile.
    static release fromInspectedFolderWithPersistentCache(kelmor::filesystem::base_filesystem& fs,
                                                          const path& root, const path& cacheFile,
                                                          std::error_code& ec);
};

}  // namespace vorpel
