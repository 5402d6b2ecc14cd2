// Copying a file through a temporary file beside the destination.
#include "filesystem/base_filesystem.h"
#include "filesystem/temporary_name.h"

namespace kelmor::filesystem {

namespace {

constexpr unsigned long copy_chunk = 32768;

// A false result that left no code behind still has to fail the copy.
void fail_quietly_as_io(std::error_code& ec) {
    if (!ec) ec = std::make_error_code(std::errc::io_error);
}

}  // namespace

bool base_filesystem::copy_file(const path& from, const path& to, bool executable, std::error_code& ec) const {
    // Takes the codes of the clean-up calls, so that `ec` still holds the failure that ended the
    // copy.
    std::error_code scratch;
    file_handle source = open_file(from, "rb", ec);
    if (ec) return false;

    path temporary;
    file_handle target = create_beside(*this, to, ".tmp", temporary, ec);
    if (ec) {
        close_file(source, scratch);
        return false;
    }

    std::string buffer;
    for (;;) {
        if (!read_file(source, buffer, copy_chunk, ec)) {
            fail_quietly_as_io(ec);
            break;
        }
        // An empty read without an error is the end of the file: 70000 bytes arrive as 32768,
        // 32768 and 4464, then nothing.
        if (ec || buffer.empty()) break;
        if (!write_file(target, buffer.data(), buffer.size(), ec)) {
            fail_quietly_as_io(ec);
            break;
        }
        if (ec) break;
    }

    close_file(source, scratch);
    if (!ec) {
        // Closing flushes what the C stream still buffers, so a write error may first show here;
        // it has to count before the rename.
        if (!close_file(target, ec)) fail_quietly_as_io(ec);
    } else {
        close_file(target, scratch);
    }

    // Only `ec` decides from here on: the results of both calls are ignored, and a failure in
    // either leads to the removal below.
    if (!ec) set_executable(temporary, executable, ec);
    if (!ec) rename(temporary, to, ec);
    if (!ec) return true;

    const file_status leftover = symlink_status(temporary, scratch);
    if (!scratch && is_present(leftover.type)) remove_impl(temporary, scratch);
    return false;
}

}  // namespace kelmor::filesystem
