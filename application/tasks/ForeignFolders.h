#pragma once
// Keeping an update away from the folders inside its target that the release does not own
// (update_target_options::foreignFolders). The inspection leaves each of them out
// (release::fromInspectedFolder with `leftOutPaths`); `keepForeignFolders` then refuses a
// release that would put anything there, and keeps the plan from removing a folder that leads
// to one. With the foreign folder "Contents/data":
//   a release with Contents/MacOS/launcher                   accepted
//   a release with Contents/data, Contents/data/x, or a file
//   or link named Contents                                   refused
//   installed Contents/old/data as the foreign folder and a
//   release without Contents/old                             accepted; Contents/old is taken
//                                                            out of the installed description,
//                                                            so no Rmdir is planned for it

#include <vector>

#include "application/tasks/UpdateTargetOptions.h"
#include "common/src/vorpel/Release.h"
#include "filesystem/path.h"

vorpel::release::path_set leftOutPaths(const std::vector<foreign_folder>& folders);

// False, with an Error record naming the entry and the folder (below `targetFolder`), when
// `target` holds an entry at or under a foreign folder, or a file or link where one of its
// ancestors lies. Otherwise true, after dropping from `current` the ancestors of foreign folders
// that `target` lacks.
bool keepForeignFolders(const std::vector<foreign_folder>& folders, const kelmor::filesystem::path& targetFolder,
                        const vorpel::release& target, vorpel::release& current);
