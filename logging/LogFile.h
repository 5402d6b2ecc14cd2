#pragma once
// Sends the process's log lines to a file: the kept lines first, then each line as it ends,
// followed by "\n" and a flush, so a line is in the file as soon as its statement ends.
// Missing parent folders are created. A file that cannot be opened or written is not
// reported: its lines are lost, and logging::isOpen() is true all the same.
//
// The file is opened close-on-exec: a program this process starts never inherits it, so it
// cannot write into (or keep open) this process's log.
//
// Opening again while other threads log is safe: the previous file's stream writes nothing
// after the new one is opened, so a truncated file holds only the new lines.
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace logging {

// `append` false truncates an existing file; true adds to its end.
void open(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& file, bool append);

// Stops writing the log file: it is closed once no line is being written into it, and of the
// later lines only the Warning and Error ones go to standard error; Info lines are dropped,
// being no message for whoever reads the terminal (logging::resetLogHandler reinstalls that,
// not the file). For a process whose successor is about to truncate the same file, so that none of its
// last lines can land in the successor's log. logging::isOpen() keeps its answer.
void closeFile();

}  // namespace logging
