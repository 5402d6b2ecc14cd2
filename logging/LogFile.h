#pragma once
// Sends the process's log lines to a file: the kept lines first, then each line as it ends,
// followed by "\n" and a flush, so a line is in the file as soon as its statement ends.
// Missing parent folders are created. A file that cannot be opened or written is not
// reported: its lines are lost, and logging::isOpen() is true all the same.
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace logging {

// `append` false truncates an existing file; true adds to its end.
void open(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& file, bool append);

}  // namespace logging
