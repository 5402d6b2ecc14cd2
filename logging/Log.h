#pragma once
// The process's log: the entry point for every log line, and the calls that decide where lines
// go. Until a handler is installed (logging::open, logging::setLogHandler) every line is kept in
// memory; installing one writes the kept lines first, in order.
//
//     KELMOR_LOG(Info) << "Running with " << count << " workers";
//     KELMOR_LOG(Warning).hide() << "token " << token;   // message sealed, head in clear
//
// Any thread may log. Debug lines are never written.
//
// Lifetime: the log exists from the first use on, whichever static initialiser makes it, and is
// destroyed with the other static objects at exit. Afterwards every line is dropped silently.
// A static object that logs in its destructor (the error client, the build constants) must make
// sure the log outlives it: its constructor calls logging::ensureInitialized() (or logs) before
// it finishes. Static objects are destroyed in the reverse order in which their construction
// completed, so the log, finished first, is destroyed after that object. This does not depend
// on the order in which files are linked.
#include <functional>
#include <string_view>

#include "logging/LogStream.h"
#include "logging/LogSystem.h"
#include "logging/Severity.h"

namespace logging {

// Opens one line. Debug gives a disabled stream.
LogStream log(Severity severity, std::string_view file, unsigned int line);

// Makes the process log if it does not exist yet (see Lifetime above).
void ensureInitialized();

// Joins another module's log system: this module's lines go where the other's go from now on.
void open(LogHandle& other);

// The address of this process's log handle, for a plug-in to adopt with open(LogHandle&).
LogHandle* share();

// True once open (either form) or setLogHandler has run, even when the file failed to open.
bool isOpen();

// Installs `handler` as the line destination, replaying the kept lines into it.
void setLogHandler(LineHandler handler);

// Reinstalls the handler of the last logging::open of a file. Before any such open there is
// none, and lines are kept in memory again.
void resetLogHandler();

}  // namespace logging

// One log line with the call site's file and line: KELMOR_LOG(Error) << "text";
#define KELMOR_LOG(severity) ::logging::log(::logging::Severity::severity, __FILE__, __LINE__)
