// A fresh process with static objects on both sides of the process log.
// Usage: logging_lifetime_probe <file>. Within this file, objects are constructed in the order
// they are defined; the caller checks the file.
#include <string>

#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "logging/LogFile.h"

namespace {

// Constructed before anything touches the log, so destroyed after it: its line must vanish
// without harm.
struct BeforeTheLog {
    ~BeforeTheLog() { KELMOR_LOG(Error) << "late line from a destructor"; }
} beforeTheLog;

// Like the error client: secures the log's lifetime in its constructor, logs when destroyed.
struct AfterTheLog {
    AfterTheLog() { logging::ensureInitialized(); }
    ~AfterTheLog() { KELMOR_LOG(Info) << "logged by a later object's destructor"; }
} afterTheLog;

// A line from a static initialiser, kept until the file opens.
struct LogsWhileStarting {
    LogsWhileStarting() { KELMOR_LOG(Info) << "logged during static initialisation"; }
} logsWhileStarting;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    kelmor::filesystem::posix_filesystem fs;
    logging::open(fs, kelmor::filesystem::path::fromUnixyPath(argv[1]), false);
    KELMOR_LOG(Info) << "main";
    return 0;
}
