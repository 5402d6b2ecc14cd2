#pragma once
// The component version file ".version": the installed release's version name as bare text,
// written by the updater after a successful update.
#include <cstddef>
#include <string>

#include "filesystem/path.h"

// How much of a version file is read. A longer version name cannot be given back whole, so the
// update decision refuses a release whose name is longer (UpdateDecision.h); the updater still
// writes whole names.
inline constexpr std::size_t kVersionFileLimit = 128;

// Replaces `version` by the file's first kVersionFileLimit bytes, taken as they are (no
// trimming), when the file can be opened and read; otherwise leaves it unchanged and records an Info breadcrumb.
void readComponentVersionFile(const kelmor::filesystem::path& file, std::string& version);

// Removes `folder`/".version" (a missing file is fine); `name` names the component in the
// Error breadcrumb of a failure.
void invalidateVersionFile(const kelmor::filesystem::path& folder, const char* name);
