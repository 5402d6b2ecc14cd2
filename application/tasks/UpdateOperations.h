#pragma once
// One step of an update plan on the disk: its log line and its action, relative to the folder
// being updated (T). Paths in the text are Unixy; E is ", executable" when the step sets the
// executable bit:
//   CopyFile(S, T/D E)   DeleteFile(T/D)   Mklink(T/S, D)   Mkdir(T/D)   Rmdir(T/D)
//   SetPermissions(T/D, executable|not executable)   Decompress(S, T/D E)
// e.g. "Decompress(/tmp/OrvalinthLauncher/VorpelStaging/ab12..., /home/u/launcher/bin/run, executable)".
//
// CopyFile, Decompress and Mklink place an entry: they make it beside its path first
// (placed_file), so `prepareEntry` may run on another thread ahead of the step, and the commit,
// one rename over whatever the path holds, is the step's visible effect. Decompress checks the
// decoded bytes against `decodedSha1`. The other kinds take effect in one call (`applyOperation`).

#include <string>
#include <system_error>

#include "application/tasks/PlacedFile.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

std::string describeOperation(const vorpel::update_operation& op, const kelmor::filesystem::path& target);

bool isContentOperation(const vorpel::update_operation& op);

// CopyFile, Decompress and Mklink.
bool placesEntry(const vorpel::update_operation& op);

// The path, relative to T, at which a step places its entry (D, or S for Mklink); empty for a
// step that places none.
const kelmor::filesystem::path& placedPath(const vorpel::update_operation& op);

// For a step that places an entry: makes the new file or link beside T/D (into `placed`, made
// for the path's place in T).
std::error_code prepareEntry(const kelmor::filesystem::base_filesystem& fs, const vorpel::update_operation& op,
                             const std::string& decodedSha1, placed_file& placed);

// A step that places no entry, at once.
std::error_code applyOperation(const kelmor::filesystem::base_filesystem& fs, const vorpel::update_operation& op,
                               const kelmor::filesystem::path& target);
