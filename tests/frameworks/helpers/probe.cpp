// A child program for the frameworks tests. First argument: what to do.
//   exit <n>                 exit with status n
//   killself                 end by SIGKILL
//   record <file> [args...]  write the working folder, whether it leads its own session and the
//                            arguments, one per line, to <file> (atomically, through a rename)
//   bundle <file>            write the main bundle's folder and executable path to <file>
//   relaunch <file>          start the main bundle again as a new instance with "record <file>"
//   replace-and-relaunch <file> <new code>
//                            put a copy of <new code> in place of this executable (by rename, as
//                            an updater does), then relaunch as above with "record <file>"
//   environment <file> <name>  write the value of variable <name> (or "unset") to <file>
//   arguments <file> [args...] write the process information's argument list, one per line
//   descriptors <file>       write the number of every open descriptor, one per line
//   signals <file>           write "ignored" or "default" for SIGPIPE, then for SIGCHLD
#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/ProcessInfo.h"
#include "platform/frameworks/Workspace.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int writeAtomically(const std::string& file, const std::string& content) {
    const std::string temporary = file + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) return 3;
    }
    return std::rename(temporary.c_str(), file.c_str()) == 0 ? 0 : 4;
}

std::string openDescriptors() {
    std::string lines;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
        // The listing's own descriptor is gone by the time it is read.
        if (unreadable || target.string().rfind("/proc/", 0) == 0) continue;
        lines += entry.path().filename().string() + "\n";
    }
    return lines;
}

const char* disposition(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_IGN ? "ignored\n" : "default\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string command = argv[1];
    if (command == "exit" && argc == 3) return std::atoi(argv[2]);
    if (command == "killself") {
        kill(getpid(), SIGKILL);
        return 0;
    }
    if (command == "record" && argc >= 3) {
        char folder[PATH_MAX] = {};
        if (!getcwd(folder, sizeof folder)) return 5;
        std::string content = std::string(folder) + "\n" + (getsid(0) == getpid() ? "session-leader" : "same-session") + "\n";
        for (int i = 3; i < argc; ++i) content += std::string(argv[i]) + "\n";
        return writeAtomically(argv[2], content);
    }
    if (command == "bundle" && argc == 3) {
        const auto bundle = kelmor::platform::frameworks::Bundle::mainBundle();
        return writeAtomically(argv[2], bundle->bundlePath() + "\n" + bundle->executablePath() + "\n");
    }
    if (command == "relaunch" && argc == 3) {
        const auto bundle = kelmor::platform::frameworks::Bundle::mainBundle();
        return kelmor::platform::frameworks::launchApplicationAsNewInstance(bundle->bundlePath(), {"record", argv[2]}) ? 6 : 0;
    }
    if (command == "replace-and-relaunch" && argc == 4) {
        const auto bundle = kelmor::platform::frameworks::Bundle::mainBundle();
        const std::string target = bundle->executablePath();
        std::error_code failed;
        std::filesystem::copy_file(argv[3], target + ".new", failed);
        if (failed || std::rename((target + ".new").c_str(), target.c_str()) != 0) return 7;
        const auto again = kelmor::platform::frameworks::Bundle::mainBundle();
        return kelmor::platform::frameworks::launchApplicationAsNewInstance(again->bundlePath(), {"record", argv[2]}) ? 6 : 0;
    }
    if (command == "environment" && argc == 4) {
        const char* value = std::getenv(argv[3]);
        return writeAtomically(argv[2], std::string(value ? value : "unset") + "\n");
    }
    if (command == "arguments" && argc >= 3) {
        std::string content;
        for (const auto& argument : kelmor::platform::frameworks::processArguments()) content += "[" + argument + "]\n";
        return writeAtomically(argv[2], content);
    }
    if (command == "descriptors" && argc == 3) return writeAtomically(argv[2], openDescriptors());
    if (command == "signals" && argc == 3)
        return writeAtomically(argv[2], std::string(disposition(SIGPIPE)) + disposition(SIGCHLD));
    return 2;
}
