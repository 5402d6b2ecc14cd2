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
// Example: decode "staging/ab12..." for "bin/run", checked against the file's SHA-1:
//     placed_file placed(target / "bin/run");
//     std::error_code ec = placed.decode(fs, staged, expectedSha1, true);
//     if (!ec) ec = placed.commit(fs);   // on failure the destination still holds the old file

#include <string>
#include <system_error>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

class placed_file {
public:
    explicit placed_file(kelmor::filesystem::path destination) : destination_(std::move(destination)) {}

    // Decodes the LZMA-alone file `source` into the temporary file. With a non-empty
    // `expectedSha1` the decoded bytes must have that digest. A bad or truncated stream, like a
    // wrong digest, gives `std::errc::no_message_available`, and no temporary file stays.
    std::error_code decode(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                           const std::string& expectedSha1, bool executable);
    // Copies `source` into the temporary file as it is.
    std::error_code copy(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                         bool executable);
    // Takes `source` itself as the prepared file (it must lie on the destination's filesystem and
    // be needed nowhere else): the commit then moves it instead of copying it.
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
    bool adopted_ = false;
    std::string notes_;
};

// Whether a rename can move `file` into `folder` (both exist and lie on one filesystem).
bool onSameFilesystem(const kelmor::filesystem::path& file, const kelmor::filesystem::path& folder);
