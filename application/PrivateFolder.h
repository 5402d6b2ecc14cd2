#pragma once
// A folder that only its owner may enter: the updater stages downloads in the temporary
// folder, so no other user may place or swap files there.
#include <system_error>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

// Creates the missing parents through `fs`, then `folder` itself with mode 0700 (less the
// umask). An existing directory counts as made and keeps its mode. True on success with `ec`
// cleared; false with `ec` set otherwise.
bool makePrivateFolder(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& folder,
                       std::error_code& ec);
