#pragma once
// The directory stream behind posix_filesystem::open_directory (internal to this library).
#include <dirent.h>

#include "filesystem/base_filesystem.h"

namespace kelmor::filesystem {

class posix_directory final : public base_directory {
public:
    // Takes ownership of `stream`; a null stream is a directory that failed to open.
    explicit posix_directory(DIR* stream);
    ~posix_directory() override;
    posix_directory(const posix_directory&) = delete;
    posix_directory& operator=(const posix_directory&) = delete;

    bool advance(std::error_code& ec, std::string& name) override;
    bool finished() const override { return finished_; }
    // The open folder's descriptor, to name its entries by; -1 when opening failed.
    int descriptor() const { return stream_ != nullptr ? ::dirfd(stream_) : -1; }

private:
    DIR* stream_;
    bool finished_;
};

}  // namespace kelmor::filesystem
