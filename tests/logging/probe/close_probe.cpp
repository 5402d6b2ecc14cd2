// A fresh process that stops writing its log file while it goes on logging.
// Usage: logging_close_probe <log file> <standard error file>. Exit status 0 when the open file
// is close-on-exec, and when no descriptor of the process refers to it after closeFile; the
// caller checks both files.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "logging/LogFile.h"

namespace {

// The descriptors of this process that refer to `file`, and whether all are close-on-exec.
int openDescriptors(const std::string& file, bool& allCloseOnExec) {
    int count = 0;
    allCloseOnExec = true;
    const std::string wanted = std::filesystem::weakly_canonical(file).string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (ec || target.string() != wanted) continue;
        ++count;
        const int fd = std::stoi(entry.path().filename().string());
        if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) allCloseOnExec = false;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int err = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) return 3;

    KELMOR_LOG(Info) << "kept before the file";
    kelmor::filesystem::posix_filesystem fs;
    logging::open(fs, kelmor::filesystem::path::fromUnixyPath(argv[1]), false);
    KELMOR_LOG(Info) << "in the file";
    bool closeOnExec = false;
    if (openDescriptors(argv[1], closeOnExec) != 1) return 4;
    if (!closeOnExec) return 5;

    logging::closeFile();
    KELMOR_LOG(Info) << "NetQueue: Initiating shutdown.";
    KELMOR_LOG(Warning) << "after the file was closed";
    KELMOR_LOG(Error) << "an error after the file was closed";
    if (openDescriptors(argv[1], closeOnExec) != 0) return 6;
    if (!logging::isOpen()) return 7;
    logging::resetLogHandler();
    KELMOR_LOG(Info) << "after the handler was reset";
    KELMOR_LOG(Error) << "an error after the handler was reset";
    return 0;
}
