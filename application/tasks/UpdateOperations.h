#pragma once
// One step of an update plan on the disk: its log line and its action, relative to the folder
// being updated (T). Paths in the text are Unixy; E is ", executable" when the step sets the
// executable bit:
//   CopyFile(S, T/D E)   DeleteFile(T/D)   Mklink(T/S, D)   Mkdir(T/D)   Rmdir(T/D)
//   SetPermissions(T/D, executable|not executable)   Decompress(S, T/D E)
// e.g. "Decompress(/tmp/OrvalinthLauncher/VorpelStaging/ab12..., /home/u/launcher/bin/run, executable)".
//
// CopyFile and Decompress produce the file beside its destination first (placed_file), so
// `prepareContent` may run on another thread ahead of the step and `commitContent` is the step's
// visible effect. Both check the bytes they write against `expected`, the file's release entry.

#include <optional>
#include <string>
#include <system_error>

#include "application/tasks/PlacedFile.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

std::string describeOperation(const vorpel::update_operation& op, const kelmor::filesystem::path& target);

bool isContentOperation(const vorpel::update_operation& op);

// For a content step: writes the new file beside T/D (into `placed`, made for T/D).
std::error_code prepareContent(const kelmor::filesystem::base_filesystem& fs, const vorpel::update_operation& op,
                               const std::optional<expected_content>& expected, placed_file& placed);

// Any step at once; a content step is prepared and committed here, reaching a staged source
// through `staging` when given.
std::error_code applyOperation(const kelmor::filesystem::base_filesystem& fs, const vorpel::update_operation& op,
                               const kelmor::filesystem::path& target,
                               const std::optional<expected_content>& expected,
                               const staging_folder* staging = nullptr);
