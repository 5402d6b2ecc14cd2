// A fresh process: lines logged before and after logging::open.
// Usage: logging_open_probe <file> <append 0|1>. Exit status 0 when isOpen() is false before the
// open and true after it; the caller checks the file.
#include <string>
#include <string_view>

#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "logging/LogFile.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    KELMOR_LOG(Info) << "kept one";
    KELMOR_LOG(Debug) << "never written";
    KELMOR_LOG(Warning) << "kept two";
    KELMOR_LOG(Error).hide() << "kept secret";
    if (logging::isOpen()) return 3;

    kelmor::filesystem::posix_filesystem fs;
    logging::open(fs, kelmor::filesystem::path::fromUnixyPath(argv[1]), std::string_view(argv[2]) == "1");
    if (!logging::isOpen()) return 4;
    KELMOR_LOG(Info) << "after open";

    logging::setLogHandler([](std::string_view) {});
    KELMOR_LOG(Info) << "swallowed by another handler";
    logging::resetLogHandler();
    KELMOR_LOG(Info) << "back in the file";
    return 0;
}
