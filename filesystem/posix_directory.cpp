/*
 * Hands out the names in a folder one per call from a directory stream that the object owns and
 * closes. The call that finds no further name, or fails, marks the walk finished.
 */
#include "filesystem/posix_directory.h"

#include <cerrno>
#include <cstring>

namespace kelmor::filesystem {

posix_directory::posix_directory(DIR* stream) : stream_(stream), finished_(stream == nullptr) {}

posix_directory::~posix_directory() {
    if (stream_ != nullptr) ::closedir(stream_);
}

bool posix_directory::advance(std::error_code& ec, std::string& name) {
    if (stream_ == nullptr) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(stream_);
        if (entry == nullptr) {
            if (errno != 0) ec = std::error_code(errno, std::generic_category());
            name.clear();
            finished_ = true;
            return false;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        name = entry->d_name;
        return true;
    }
}

}  // namespace kelmor::filesystem
