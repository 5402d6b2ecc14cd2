#pragma once
// The longest name and path that the filesystem holding a folder takes, and whether a release
// fits below that folder. A release that does not fit is refused before anything is fetched or
// changed: found while the operations run, it would leave the folder half updated.
//
// A path fits when each of its names is at most `name_max` bytes and its whole text below the
// folder, and that of the temporary placed beside a file or link while it is made, is shorter
// than `path_max` (which counts the terminating NUL); a link's content must be shorter too.

#include <cstddef>

#include "common/src/vorpel/Release.h"
#include "filesystem/path.h"

struct path_limits {
    std::size_t name_max;
    std::size_t path_max;
};

// The limits of `folder`'s filesystem (`pathconf`), or of its nearest existing ancestor while it
// does not exist yet. A limit that cannot be read is the platform's NAME_MAX or PATH_MAX; one
// that the filesystem does not have is no limit.
path_limits pathLimitsOf(const kelmor::filesystem::path& folder);

// Whether every entry of `r` fits below `folder`. The first one that does not is written to
// standard error, as the release model writes its findings.
bool fitsPathLimits(const vorpel::release& r, const kelmor::filesystem::path& folder, const path_limits& limits);
