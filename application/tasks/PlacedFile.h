#pragma once
// Producing a file of an update in two steps: `prepare` writes the new bytes into a temporary
// file beside the destination (created exclusively, so nothing planted there is written
// through) and gives it its permissions; `commit` renames it over the destination. Until the
// commit the destination is as it was, and `discard` removes the temporary file, so an update
// that stops between the two leaves nothing of the new file behind.
//
// The preparation of several files may run on several threads at once (any thread may use a
// posix_filesystem); each commit is one rename, which the driver makes in plan order. A link is
// placed the same way: made beside its path, then renamed over it, so the path holds the old
// entry or the new one at every moment.
//
// What the decoder reports while preparing is kept, not shown: a preparation that is thrown
// away says nothing, and the driver writes the notes of a step to standard error when the step
// takes effect or fails (`writeNotes`).
//
// Example: decode "staging/ab12..." for "bin/run", checked against the file's release entry:
//     placed_file placed(target / "bin/run");
//     std::error_code ec = placed.decode(fs, staged, expected_content{entry.size, entry.sha1}, true);
//     if (!ec) ec = placed.commit(fs);   // on failure the destination still holds the old file

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

class staging_folder;

// What the release says a file holds. A decode or copy checked against it never writes more
// than `size` bytes (the step fails with `std::errc::file_too_large` as soon as more would
// come), and refuses other bytes, or fewer, with `std::errc::no_message_available`.
struct expected_content {
    std::uint64_t size = 0;
    std::string sha1;
};

class placed_file {
public:
    // With `staging`, a source that is a file of that folder is read, or moved, through it.
    explicit placed_file(kelmor::filesystem::path destination, const staging_folder* staging = nullptr)
        : destination_(std::move(destination)), staging_(staging) {}

    // Decodes the LZMA-alone file `source` into the temporary file, checked against `expected`
    // when given. A bad or truncated stream, like content other than expected, gives
    // `std::errc::no_message_available`; no temporary file stays after any failure.
    std::error_code decode(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                           const std::optional<expected_content>& expected, bool executable);
    // Copies `source` into the temporary file as it is, checked against `expected` when given.
    std::error_code copy(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                         const std::optional<expected_content>& expected, bool executable);
    // Takes `source` itself as the prepared file (it must lie on the destination's filesystem, be
    // needed nowhere else and, when staged, be the user's own): the commit then moves it instead
    // of copying it.
    std::error_code adopt(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                          bool executable);
    // Makes a link whose content is `content` beside the destination.
    std::error_code link(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& content);
    // Renames the prepared file or link over the destination, replacing any file or link there
    // in one step; on failure it is discarded.
    std::error_code commit(const kelmor::filesystem::base_filesystem& fs);
    // Removes the prepared file, if any (an adopted one stays where it was).
    void discard(const kelmor::filesystem::base_filesystem& fs);

    // Writes the decoder's messages of the preparation to standard error, once.
    void writeNotes();

    const kelmor::filesystem::path& destination() const { return destination_; }
    bool prepared() const { return !temporary_.empty(); }

private:
    std::error_code openTemporary(const kelmor::filesystem::base_filesystem& fs, kelmor::filesystem::file_handle& out);
    // Opens `source` for reading and a fresh temporary for writing; on failure neither stays open.
    std::error_code openSourceAndTemporary(const kelmor::filesystem::base_filesystem& fs,
                                           const kelmor::filesystem::path& source,
                                           kelmor::filesystem::file_handle& in, kelmor::filesystem::file_handle& out);
    std::error_code finishTemporary(const kelmor::filesystem::base_filesystem& fs, kelmor::filesystem::file_handle& out,
                                    std::error_code ec, bool executable);

    kelmor::filesystem::path destination_;
    kelmor::filesystem::path temporary_;
    const staging_folder* staging_;
    bool adopted_ = false;
    std::string notes_;
};

// Whether a rename can move `file` into `folder` (both exist and lie on one filesystem).
bool onSameFilesystem(const kelmor::filesystem::path& file, const kelmor::filesystem::path& folder);
