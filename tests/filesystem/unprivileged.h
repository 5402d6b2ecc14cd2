#pragma once
// Permission refusals do not happen to root, which CI runs as. These helpers run a check in a
// child process switched to an unprivileged uid when the tests run as root, and in process
// otherwise. The check returns an empty text on success or what went wrong.
#include <functional>
#include <string>

namespace kelmor::filesystem::testing {

// The check's own answer, or a text saying the child could not run it.
std::string run_unprivileged(const std::function<std::string()>& check);

// The uid/gid the child switches to (nobody), so fixtures can hand it files.
inline constexpr unsigned unprivileged_id = 65534;

}  // namespace kelmor::filesystem::testing
