#pragma once
// What the update driver does differently for a folder that is not one of our component
// folders. The bootstrap's bundle is such a folder: the user's work folder (or another of the
// launcher's folders) may lie inside it, it is started through one executable that its
// description file names, and it has no version file of ours. A component folder takes the
// defaults, which change nothing.
#include <optional>
#include <string>
#include <vector>

#include "filesystem/path.h"

// A folder inside the target that the target's release does not own, e.g. the work folder
// "Contents/data" of a bundle started with "--workDir=data".
struct foreign_folder {
    kelmor::filesystem::path relative;  // to the target; no ".", "..", nor links on the way
    std::string what;                   // what it is, for records: "work folder"
};

// The files a folder's program starts through: its executable and the file that names it
// (a bundle's "Contents/MacOS/Orvalinth" and "Contents/Info.plist"), both relative.
struct start_files {
    kelmor::filesystem::path executable;
    kelmor::filesystem::path description;
};

struct update_target_options {
    // Left out of the inspection and untouched by the plan, with everything under them; a
    // release that holds entries there is refused (see ForeignFolders.h).
    std::vector<foreign_folder> foreignFolders;
    // When set, the plan is ordered so that a stop at any step leaves the folder startable
    // (see StartFilesOrder.h).
    std::optional<start_files> startFiles;
    // The folder has a ".version" of ours: removed before the first operation, written again by
    // the caller after a success. Without one, a ".version" there is the release's own file.
    bool versionFile = true;
};
