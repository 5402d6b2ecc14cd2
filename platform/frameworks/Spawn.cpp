#include "platform/frameworks/Spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cstring>

extern char** environ;

namespace kelmor::platform::frameworks {
namespace {

// Releases the posix_spawn helper objects on every path out of spawnProcess.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // Each flag is set only after its init succeeded, so the destructor never destroys an object
    // that was not set up.
    bool haveActions = false;
    bool haveAttributes = false;
    ~SpawnSetup() {
        if (haveActions) posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes) posix_spawnattr_destroy(&attributes);
    }
};

// The inherited environment with the request's variables set on top; `storage` owns the texts
// that the answer points into.
std::vector<char*> childEnvironment(const SpawnRequest& request, std::vector<std::string>& storage) {
    std::vector<char*> answer;
    for (char** entry = environ; entry && *entry; ++entry) {
        bool replaced = false;
        // A match needs the whole name followed by '=': for PATH, the entry PATHX=1 has 'X' at
        // index 4 and is kept. The index stays inside the entry, since the characters before it
        // already matched.
        for (const auto& [name, value] : request.environment)
            if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') replaced = true;
        if (!replaced) answer.push_back(*entry);
    }
    // Without this, growing the vector could move short strings and leave the pointers taken below
    // dangling.
    storage.reserve(request.environment.size());
    for (const auto& [name, value] : request.environment) {
        storage.push_back(name + "=" + value);
        answer.push_back(storage.back().data());
    }
    answer.push_back(nullptr);
    return answer;
}

// A child is another program: it gets the standard descriptors and nothing else of ours (an open
// connection, a queue's wake-up sockets, a log file), so nothing of this process stays open for
// as long as the child lives, and descriptors never pile up along a chain of relaunches.
std::error_code keepOnlyStandardDescriptors(posix_spawn_file_actions_t& actions) {
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3)) return {rc, std::generic_category()};
    return {};
}

// posix_spawn passes an ignored signal on through exec. This process ignores SIGPIPE (a closed
// terminal pipe must not end it), and a parent of ours may have ignored SIGCHLD. A child that
// inherited either would go on writing into a pipe nobody reads, or could not wait for its own
// children.
std::error_code defaultSignalsForChild(posix_spawnattr_t& attributes, short& flags) {
    sigset_t reset;
    sigemptyset(&reset);
    sigaddset(&reset, SIGPIPE);
    sigaddset(&reset, SIGCHLD);
    if (int rc = posix_spawnattr_setsigdefault(&attributes, &reset)) return {rc, std::generic_category()};
    flags |= POSIX_SPAWN_SETSIGDEF;
    return {};
}

} // namespace

std::error_code spawnProcess(const SpawnRequest& request, pid_t& child) {
    if (request.path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);

    SpawnSetup setup;
    if (int rc = posix_spawn_file_actions_init(&setup.actions)) return {rc, std::generic_category()};
    setup.haveActions = true;
    if (int rc = posix_spawnattr_init(&setup.attributes)) return {rc, std::generic_category()};
    setup.haveAttributes = true;

    if (!request.workingDirectory.empty()) {
        if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingDirectory.c_str()))
            return {rc, std::generic_category()};
    }
    if (auto error = keepOnlyStandardDescriptors(setup.actions)) return error;
    short flags = 0;
    if (auto error = defaultSignalsForChild(setup.attributes, flags)) return error;
    if (request.newSession) flags |= POSIX_SPAWN_SETSID;
    if (int rc = posix_spawnattr_setflags(&setup.attributes, flags)) return {rc, std::generic_category()};

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.path.c_str()));
    for (const auto& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> added;
    std::vector<char*> envp = childEnvironment(request, added);

    // glibc reports a failed chdir or exec of the child here, not as an exit status 127.
    if (int rc = posix_spawn(&child, request.path.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data()))
        return {rc, std::generic_category()};
    return {};
}

} // namespace kelmor::platform::frameworks
