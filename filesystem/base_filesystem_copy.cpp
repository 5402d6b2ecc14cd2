// Copying a file through a temporary file beside the destination.
#include "filesystem/base_filesystem.h"
#include "filesystem/temporary_name.h"

namespace kelmor::filesystem {

namespace {

constexpr unsigned long copy_chunk = 32768;
// Names tried for the temporary file before giving up with the last clash.
constexpr int temporary_name_attempts = 16;

// The longest name, in bytes, that the filesystems in use accept (NAME_MAX of macOS and Linux).
constexpr std::size_t longest_name = 255;

// Where a name may be cut without splitting a UTF-8 sequence: not before a continuation byte.
std::size_t character_boundary_at_or_before(const std::string& name, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(name[at]) & 0xc0) == 0x80) --at;
    return at;
}

// The destination with a suffix on its last name, in the same folder under the same root. A
// legal name too long to take the suffix is shortened first: its temporary must be legal too.
path beside(const path& to, const std::string& suffix) {
    if (to.components.empty()) return path::fromAbstractPath(to.toAbstractPath() + suffix);
    path temporary = to;
    std::string& name = temporary.components.back();
    if (name.size() + suffix.size() > longest_name) {
        name.resize(character_boundary_at_or_before(name, longest_name - suffix.size()));
    }
    name += suffix;
    return temporary;
}

// A false result that left no code behind still has to fail the copy.
void fail_quietly_as_io(std::error_code& ec) {
    if (!ec) ec = std::make_error_code(std::errc::io_error);
}

}  // namespace

bool base_filesystem::copy_file(const path& from, const path& to, bool executable, std::error_code& ec) const {
    std::error_code scratch;
    file_handle source = open_file(from, "rb", ec);
    if (ec) return false;

    // The temporary file is created exclusively ("x"): an existing file or link of that name,
    // planted or left over, is never truncated or written through; another name is tried.
    path temporary = beside(to, ".tmp");
    file_handle target;
    for (int attempt = 0;; ++attempt) {
        target = open_file(temporary, "wbx", ec);
        if (!ec) break;
        if (ec != std::errc::file_exists || attempt + 1 == temporary_name_attempts) {
            close_file(source, scratch);
            return false;
        }
        temporary = beside(to, random_temporary_suffix());
    }

    std::string buffer;
    for (;;) {
        if (!read_file(source, buffer, copy_chunk, ec)) {
            fail_quietly_as_io(ec);
            break;
        }
        if (ec || buffer.empty()) break;
        if (!write_file(target, buffer.data(), buffer.size(), ec)) {
            fail_quietly_as_io(ec);
            break;
        }
        if (ec) break;
    }

    close_file(source, scratch);
    if (!ec) {
        if (!close_file(target, ec)) fail_quietly_as_io(ec);
    } else {
        close_file(target, scratch);
    }

    if (!ec) set_executable(temporary, executable, ec);
    if (!ec) rename(temporary, to, ec);
    if (!ec) return true;

    const file_status leftover = symlink_status(temporary, scratch);
    if (!scratch && is_present(leftover.type)) remove_impl(temporary, scratch);
    return false;
}

}  // namespace kelmor::filesystem
