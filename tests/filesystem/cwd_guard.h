#pragma once
// Restores the process's current folder when a case that changes it ends.
#include <unistd.h>

#include <climits>
#include <string>

namespace kelmor::filesystem::testing {

class cwd_guard {
public:
    cwd_guard() {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer) != nullptr) saved_ = buffer;
    }
    ~cwd_guard() {
        if (!saved_.empty() && ::chdir(saved_.c_str()) != 0) {
            // Nothing sensible is left to do in a destructor.
        }
    }
    cwd_guard(const cwd_guard&) = delete;
    cwd_guard& operator=(const cwd_guard&) = delete;

private:
    std::string saved_;
};

}  // namespace kelmor::filesystem::testing
