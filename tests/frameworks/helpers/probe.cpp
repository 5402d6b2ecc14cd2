// A child program for the frameworks tests. First argument: what to do.
//   exit <n>                 exit with status n
//   killself                 end by SIGKILL
//   record <file> [args...]  write the working folder, whether it leads its own session and the
//                            arguments, one per line, to <file> (atomically, through a rename)
//   bundle <file>            write the main bundle's folder and executable path to <file>
//   relaunch <file>          start the main bundle again as a new instance with "record <file>"
#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/Workspace.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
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
    return 2;
}
