#pragma once
// The order of a plan for a folder that starts through an executable named by a description
// file (update_target_options::startFiles; a bundle's executable and its Info.plist), so that
// a stop at any step leaves a folder that starts, either as the old build or as the whole new
// release:
//   - the executable keeps its path: its steps come last, after the description's and after
//     every other step, so a new executable means everything else is new already;
//   - the release drops the executable's path (renames it): the description's steps come
//     after every other step, so the new executable is in place before the description names
//     it, and the removal of the old executable (with the folders that held only it) follows;
//   - anything else (the path becomes a link or a folder) keeps the planned order.
// A step that deletes a file the release replaces moves with that file's other steps, so the
// file is missing at most while it is replaced. The relative order of the moved steps, and of
// the others, is kept.
//
// Example, executable Contents/MacOS/launcher changed, Info.plist changed:
//   DeleteFile(Info.plist) DeleteFile(launcher) CopyFile(Info.plist) CopyFile(launcher) CopyFile(x)
//   becomes CopyFile(x) DeleteFile(Info.plist) CopyFile(Info.plist) DeleteFile(launcher)
//   CopyFile(launcher).

#include <vector>

#include "application/tasks/UpdateTargetOptions.h"
#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"

void orderStartFilesLast(std::vector<vorpel::update_operation>& operations, const vorpel::release& target,
                         const start_files& files);
