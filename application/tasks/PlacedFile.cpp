#include "application/tasks/PlacedFile.h"

#include <sys/stat.h>

#include <iostream>
#include <string_view>

#include "application/tasks/StagingGuard.h"
#include "filesystem/temporary_name.h"
#include "util/LZMADecoder.h"
#include "util/SHA1.h"

namespace {

using kelmor::filesystem::base_filesystem;
using kelmor::filesystem::file_handle;
using kelmor::filesystem::path;
using kelmor::filesystem::random_temporary_suffix;
using kelmor::filesystem::beside;

// Staged LZMA files are read in pieces of this size, copied ones in larger ones: a decoder
// piece is consumed in one call, while a plain copy is bound by the number of system calls.
constexpr unsigned long decode_piece = 4096;
constexpr unsigned long copy_piece = 65536;
// Names tried for the temporary file before giving up with the last clash.
constexpr int temporary_name_attempts = 16;

std::error_code bad_stream() { return std::make_error_code(std::errc::no_message_available); }

// A false result that left no code behind still fails the step.
void fail_quietly_as_io(std::error_code& ec) {
    if (!ec) ec = std::make_error_code(std::errc::io_error);
}

// Hands every piece of `source` to `consume` until the end, a read error or a refusal.
template <class Consume>
std::error_code read_pieces(const base_filesystem& fs, file_handle& source, unsigned long piece, Consume consume) {
    std::error_code ec;
    std::string buffer;
    buffer.reserve(piece);
    for (;;) {
        if (!fs.read_file(source, buffer, piece, ec)) {
            fail_quietly_as_io(ec);
            return ec;
        }
        if (ec || buffer.empty()) return ec;
        if (!consume(buffer)) return ec;
    }
}

// The bytes of a prepared file on their way into it: counted, and hashed when a digest is
// expected, so that content other than the release's is refused while it arrives, before more
// than the release's size reaches the disk.
class checked_output {
public:
    checked_output(const base_filesystem& fs, file_handle& out, const std::optional<expected_content>& expected)
        : fs_(fs), out_(out), expected_(expected) {}

    // False once writing failed or the bytes would pass the expected size (see `error`).
    bool write(std::string_view bytes) {
        if (expected_ && bytes.size() > expected_->size - written_) {
            error_ = std::make_error_code(std::errc::file_too_large);
            return false;
        }
        if (expected_) digest_.update(bytes.data(), bytes.size());
        written_ += bytes.size();
        if (!fs_.write_file(out_, bytes.data(), bytes.size(), error_)) fail_quietly_as_io(error_);
        return !error_;
    }

    const std::error_code& error() const { return error_; }

    // After the last byte: whether they were all the expected ones.
    bool complete() {
        return !expected_ || (written_ == expected_->size && digest_.final() == expected_->sha1);
    }

private:
    const base_filesystem& fs_;
    file_handle& out_;
    const std::optional<expected_content>& expected_;
    SHA1 digest_;
    std::uint64_t written_ = 0;
    std::error_code error_;
};

}  // namespace

std::error_code placed_file::openTemporary(const base_filesystem& fs, file_handle& out) {
    std::error_code ec;
    out = kelmor::filesystem::create_beside(fs, destination_, random_temporary_suffix(), temporary_, ec);
    return ec;
}

std::error_code placed_file::openSourceAndTemporary(const base_filesystem& fs, const path& source, file_handle& in,
                                                    file_handle& out) {
    std::error_code ec;
    const bool staged = staging_ != nullptr && staging_->holds(source);
    in = staged ? staging_->openForReading(source, ec) : fs.open_file(source, "rb", ec);
    if (ec) return ec;
    ec = openTemporary(fs, out);
    if (ec) {
        std::error_code ignored;
        fs.close_file(in, ignored);
    }
    return ec;
}

std::error_code placed_file::finishTemporary(const base_filesystem& fs, file_handle& out, std::error_code ec,
                                             bool executable) {
    std::error_code closing;
    if (!fs.close_file(out, closing)) fail_quietly_as_io(closing);
    if (!ec) ec = closing;
    if (!ec) fs.set_executable(temporary_, executable, ec);
    if (ec) discard(fs);
    return ec;
}

std::error_code placed_file::decode(const base_filesystem& fs, const path& source,
                                    const std::optional<expected_content>& expected, bool executable) {
    file_handle in;
    file_handle out;
    std::error_code ec = openSourceAndTemporary(fs, source, in, out);
    if (ec) return ec;

    checked_output output(fs, out, expected);
    LZMADecoder decoder([&](std::string_view chunk) { return output.write(chunk); },
                        [this](const std::string& line) { notes_ += line; });
    bool refused = false;
    ec = read_pieces(fs, in, decode_piece, [&](const std::string& piece) {
        refused = !decoder.write(piece);
        return !refused;
    });
    // A refused piece is the stream's fault unless the sink refused the bytes.
    if (!ec && output.error()) ec = output.error();
    if (!ec && refused) ec = bad_stream();
    if (!ec && !decoder.finish()) ec = bad_stream();
    if (!ec && !output.complete()) ec = bad_stream();

    std::error_code ignored;
    fs.close_file(in, ignored);
    return finishTemporary(fs, out, ec, executable);
}

std::error_code placed_file::copy(const base_filesystem& fs, const path& source,
                                  const std::optional<expected_content>& expected, bool executable) {
    file_handle in;
    file_handle out;
    std::error_code ec = openSourceAndTemporary(fs, source, in, out);
    if (ec) return ec;
    checked_output output(fs, out, expected);
    ec = read_pieces(fs, in, copy_piece, [&](const std::string& piece) { return output.write(piece); });
    if (!ec) ec = output.error();
    if (!ec && !output.complete()) ec = bad_stream();
    std::error_code ignored;
    fs.close_file(in, ignored);
    return finishTemporary(fs, out, ec, executable);
}

std::error_code placed_file::adopt(const base_filesystem& fs, const path& source, bool executable) {
    std::error_code ec;
    const bool staged = staging_ != nullptr && staging_->holds(source);
    if (!(staged ? staging_->setExecutable(source, executable, ec) : fs.set_executable(source, executable, ec))) {
        fail_quietly_as_io(ec);
        return ec;
    }
    temporary_ = source;
    adopted_ = true;
    return ec;
}

std::error_code placed_file::link(const base_filesystem& fs, const path& content) {
    std::error_code ec;
    // Made under a fresh name, so that a link or file already there stays until the commit.
    for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        const path candidate = beside(destination_, random_temporary_suffix());
        if (fs.symlink(candidate, content, ec)) {
            temporary_ = candidate;
            return ec;
        }
        fail_quietly_as_io(ec);
        if (ec != std::errc::file_exists) return ec;
    }
    return ec;
}

void placed_file::writeNotes() {
    if (notes_.empty()) return;
    std::cerr << notes_ << std::flush;
    notes_.clear();
}

std::error_code placed_file::commit(const base_filesystem& fs) {
    std::error_code ec;
    if (!prepared()) return std::make_error_code(std::errc::invalid_argument);
    const bool moved = adopted_ && staging_ != nullptr && staging_->holds(temporary_)
                           ? staging_->moveTo(temporary_, destination_, ec)
                           : fs.rename(temporary_, destination_, ec);
    if (!moved) {
        fail_quietly_as_io(ec);
        discard(fs);
        return ec;
    }
    temporary_ = path();
    return ec;
}

void placed_file::discard(const base_filesystem& fs) {
    if (temporary_.empty()) return;
    if (adopted_) {
        temporary_ = path();
        return;
    }
    std::error_code ignored;
    fs.remove_impl(temporary_, ignored);
    temporary_ = path();
}

bool onSameFilesystem(const path& file, const path& folder) {
    struct stat a {};
    struct stat b {};
    const std::string fileText = file.toUnixyPath();
    const std::string folderText = folder.toUnixyPath();
    if (fileText.find('\0') != std::string::npos || folderText.find('\0') != std::string::npos) return false;
    return ::stat(fileText.c_str(), &a) == 0 && ::stat(folderText.empty() ? "." : folderText.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev;
}
