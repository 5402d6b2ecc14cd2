#pragma once
// The folder a bootstrap update rewrites, and the check that it is the bundle it should be.
//
// The target is the application folder (from "--nativeStartupPath", else the bundle's
// "Contents") without its last name: on macOS the application bundle itself. An update makes
// that folder equal to a release, deleting whatever the release does not hold, so a wrong
// argument must not be able to point it at a folder of the user's. The target is accepted only
// when it is a folder whose "Contents/MacOS" holds the running bootstrap executable
// (`Settings::executablePath`: "--nativeExecutable", else the running program), both compared
// after resolving links, "." and "..".
//
//     applicationDir /Applications/Orvalinth.app/Contents,
//     executable     /Applications/Orvalinth.app/Contents/MacOS/launcher
//         -> target /Applications/Orvalinth.app
//     applicationDir /Users/me/Documents (executable as above)
//         -> refused: /Users/me has no Contents/MacOS holding the executable
#include <optional>
#include <string>
#include <vector>

#include "application/tasks/UpdateTargetOptions.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

// The parent of `applicationDir`, with the same root.
kelmor::filesystem::path bootstrapFolder(const kelmor::filesystem::path& applicationDir);

// The target when it is an application bundle holding `executable`; otherwise nothing, with
// the reason in `refusal`.
std::optional<kelmor::filesystem::path> checkedBootstrapFolder(const kelmor::filesystem::base_filesystem& fs,
                                                               const kelmor::filesystem::path& applicationDir,
                                                               const kelmor::filesystem::path& executable,
                                                               std::string& refusal);

// One of the launcher's own folders, as the settings name it (relative to the application
// folder when not rooted), e.g. {"data", "work folder"}.
struct named_folder {
    kelmor::filesystem::path folder;
    std::string what;
};

// How the driver treats `bundle` (a target checkedBootstrapFolder accepted): every folder of
// `folders` that lies strictly inside the bundle is foreign to it, compared after resolving
// links, "." and "..", and so is a link inside the bundle through which such a folder is
// named; the bundle starts through `executable` and "Contents/Info.plist"; it has no version
// file of ours.
//     bundle /A/Orvalinth.app, applicationDir /A/Orvalinth.app/Contents,
//     folders {"data", work}, {"/tmp/x", temporary}
//         -> foreign Contents/data (work folder); start files Contents/MacOS/<executable> and
//            Contents/Info.plist
update_target_options bootstrapUpdateOptions(const kelmor::filesystem::base_filesystem& fs,
                                             const kelmor::filesystem::path& bundle,
                                             const kelmor::filesystem::path& applicationDir,
                                             const kelmor::filesystem::path& executable,
                                             const std::vector<named_folder>& folders);
