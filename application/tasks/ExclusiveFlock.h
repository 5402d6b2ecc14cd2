#pragma once
// Taking an exclusive `flock` on an open descriptor, waiting for another holder when there is
// one. The update lock and the component lock both come down to this.
#include <functional>
#include <system_error>

// Locks `fd` exclusively; when another open file holds the lock, calls `beforeWaiting` (if
// given) once and waits for as long as that holder keeps it, again after a signal cut the wait
// short. False with `ec` set when the lock cannot be had; `fd` stays open either way.
bool lockExclusively(int fd, const std::function<void()>& beforeWaiting, std::error_code& ec);
