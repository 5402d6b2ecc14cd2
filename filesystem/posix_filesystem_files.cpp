// The open-file primitives of posix_filesystem, over C streams.
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "filesystem/posix_filesystem.h"
#include "filesystem/posix_os_text.h"

namespace kelmor::filesystem {

using detail::errno_code;
using detail::os_text;

namespace {

bool is_transient_errno(int e) { return e == EINTR || e == EAGAIN; }

// A stream opened only for writing ("w", "wb", "wbx", "a", ...): no reading through it.
bool write_only(const char* mode) { return (mode[0] == 'w' || mode[0] == 'a') && std::strchr(mode, '+') == nullptr; }

bool fail_unheld(std::string& out, std::errc code, std::error_code& ec) {
    out.clear();
    ec = std::make_error_code(code);
    return false;
}

}  // namespace

file_handle posix_filesystem::open_file(const path& p, const char* mode, std::error_code& ec) const {
    std::string text;
    if (!os_text(p, text, ec)) return {};
    for (;;) {
        if (std::FILE* stream = std::fopen(text.c_str(), mode)) {
            // Writers hand over large pieces (copy chunks, downloads): unbuffered, each piece
            // reaches the system in one call instead of being split at the stdio buffer.
            if (write_only(mode)) std::setvbuf(stream, nullptr, _IONBF, 0);
            ec.clear();
            return {stream};
        }
        if (!is_transient_errno(errno)) {
            ec = errno_code();
            return {};
        }
    }
}

std::uint64_t posix_filesystem::file_size(file_handle& file, std::error_code& ec) const {
    if (file.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return unknown_file_size;
    }
    const off_t position = ::ftello(file.stream);
    if (position < 0 || ::fseeko(file.stream, 0, SEEK_END) != 0) {
        ec = errno_code();
        return unknown_file_size;
    }
    const off_t size = ::ftello(file.stream);
    if (size < 0 || ::fseeko(file.stream, position, SEEK_SET) != 0) {
        ec = errno_code();
        return unknown_file_size;
    }
    return static_cast<std::uint64_t>(size);
}

bool posix_filesystem::close_file(file_handle& file, std::error_code& ec) const {
    if (file.empty()) return true;
    // The stream is gone whatever fclose answers: never close it a second time.
    std::FILE* stream = file.stream;
    file.stream = nullptr;
    if (std::fclose(stream) != 0) {
        ec = errno_code();
        return false;
    }
    ec.clear();
    return true;
}

bool posix_filesystem::read_file(file_handle& file, std::string& out, unsigned long max, std::error_code& ec) const {
    // A buffer reused for every chunk keeps its size: no zero-filling of bytes about to be
    // overwritten. A failure still leaves `max` zero bytes, as a fresh buffer would.
    const auto fail_zeroed = [&](std::errc code) {
        out.assign(max, '\0');
        ec = std::make_error_code(code);
        return false;
    };
    // A length no string can hold (the -1 that file_size gives for a folder, passed on as a
    // whole-file size) or memory the process does not have fails here: nothing may be thrown
    // out of the library, and there is no room for the zero bytes either.
    if (max > out.max_size()) return fail_unheld(out, std::errc::value_too_large, ec);
    try {
        out.resize(max);
    } catch (const std::bad_alloc&) {
        return fail_unheld(out, std::errc::not_enough_memory, ec);
    }
    if (file.empty()) return fail_zeroed(std::errc::invalid_argument);
    std::size_t done = 0;
    while (done < max) {
        const std::size_t n = std::fread(out.data() + done, 1, max - done, file.stream);
        done += n;
        if (done == max) break;
        if (std::ferror(file.stream)) return fail_zeroed(std::errc::io_error);
        if (std::feof(file.stream)) break;
        // Neither end nor error, yet no progress: report it rather than spin.
        if (n == 0) return fail_zeroed(std::errc::io_error);
    }
    out.resize(done);
    return true;
}

bool posix_filesystem::write_file(file_handle& file, const char* data, unsigned long size, std::error_code& ec) const {
    if (size == 0) return true;
    if (file.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        // A short write leaves errno as it was unless something set it: clear it first so a
        // stale value is neither retried on nor reported.
        errno = 0;
        done += std::fwrite(data + done, 1, size - done, file.stream);
        if (done == size) break;
        const int e = errno;
        if (is_transient_errno(e)) {
            std::clearerr(file.stream);
            continue;
        }
        ec = e != 0 ? std::error_code(e, std::generic_category()) : std::make_error_code(std::errc::io_error);
        return false;
    }
    return true;
}

}  // namespace kelmor::filesystem
