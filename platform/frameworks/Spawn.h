#pragma once
// The one place that starts a child process (posix_spawn): no PATH search, argv[0] is the path
// itself, the environment is inherited, with `environment` set on top of it (a name given there
// replaces the inherited value). Internal to the frameworks layer.
//
// Every child holds standard input, output and error (as this process has them) and no other
// descriptor of this process, and starts with SIGPIPE and SIGCHLD at their default actions,
// whatever this process does with them.
#include <sys/types.h>

#include <string>
#include <utility>
#include <system_error>
#include <vector>

namespace kelmor::platform::frameworks {

struct SpawnRequest {
    std::string path;
    std::vector<std::string> arguments;  // after argv[0]
    std::string workingDirectory;        // empty: the parent's current folder
    bool newSession = false;             // detach from the parent's session and terminal
    std::vector<std::pair<std::string, std::string>> environment;  // name, value
};

// The child's id, or the reason it could not be started (a missing program or folder included).
std::error_code spawnProcess(const SpawnRequest& request, pid_t& child);

} // namespace kelmor::platform::frameworks
