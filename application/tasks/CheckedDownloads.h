#pragma once
// The request handlers through which the updater fetches a release manifest (kept in memory)
// and the files of a release (written to disk), each accepted only when the SHA-1 of the bytes
// as served equals the text the caller already knows.
//
// Callers may rely on:
//  - four transfers at most: a transfer that failed, or whose digest (or LZMA stream) is wrong,
//    is run again from the start, three times at most, with a fresh digest, an empty body or a
//    closed file, and a decoder that has read no header; only `tries` carries over;
//  - the digest covers the bytes as received, so an LZMA download is checked compressed, also
//    when it is decoded while it arrives;
//  - the expected text is compared byte for byte: an upper-case digest never matches;
//  - a download that finally fails leaves no file at its target when one of its attempts
//    created or truncated one (a target that no attempt touched stays as it was);
//  - a download into the staging folder (given its `staging_folder`) reaches its file only
//    through that folder's descriptor, and each attempt removes whatever entry has the name
//    (a file of an earlier attempt or run, a planted link) and creates the file afresh, so
//    nothing already there is ever written through;
//  - nothing is logged; the one message is "Failed to open file <path>" on standard error when
//    the target cannot be opened; a download's `file.error` keeps the error of its file.
// Every operation runs on the worker thread of the queue that carries the request, one at a
// time, so no lock is taken; the progress callables run there too and are never empty.
//
// Example: a file whose raw source is "objects/ab12..." becomes
//     auto request = make_download_operation(download, 3, onBytes, false);
//     queue.queue_action(request);   // then wait on request->done
// and `onBytes(3, now, total)` follows the transfer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "application/tasks/StagingGuard.h"
#include "common/src/net/NetHandler.h"
#include "common/src/net/NetRequest.h"
#include "common/src/net/TransferLimits.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/path.h"
#include "filesystem/posix_filesystem.h"
#include "util/LZMADecoder.h"
#include "util/SHA1.h"

// Byte counts of one transfer: its position in the caller's table, bytes so far, bytes expected
// (0 until known).
using TransferProgress = std::function<void(int, long long, long long)>;

// A running SHA-1 of the received bytes and the digest they must have.
class CheckSHA1 {
public:
    explicit CheckSHA1(std::string expectedSha1) : expected(std::move(expectedSha1)) {}
    virtual ~CheckSHA1() = default;

    // Whether the digest of everything hashed equals `expected`; starts a new digest either way.
    bool finish();

    std::string expected;
    SHA1 hash;
};

// Collects a release manifest in the caller's string, which must outlive the request and may be
// read once the request is done: then it holds exactly the accepted body, or nothing.
class CheckedManifestHandler : public kelmor::net::NetHandler, public CheckSHA1 {
public:
    CheckedManifestHandler(const std::string& expectedSha1, std::string& body, TransferProgress progress);

    int finish(kelmor::net::NetRequest* request) override;
    int write(kelmor::net::NetRequest* request, const char* data, size_t size) override;
    // Reports position 0.
    void progress(kelmor::net::NetRequest* request, std::int64_t now, std::int64_t total) override;

    std::string* body;
    TransferProgress onProgress;
    std::int32_t tries = 0;
    std::int32_t maxTries = kelmor::net::limits::releaseManifestTransfers - 1;
    // A body that would grow past this fails its transfer: far beyond any real release
    // manifest, it keeps a peer that never stops sending from taking all memory.
    std::size_t maxBytes = std::size_t{256} << 20;
};

// The output file of a download, opened (created or truncated; made afresh in the staging
// folder) when the first bytes arrive.
// Pieces are gathered into writes of `batch` bytes: the transfer hands over small pieces, and
// the worker thread that runs every transfer of the queue should not spend a system call on each.
struct SaveToFile {
    static constexpr std::size_t batch = 256 * 1024;

    kelmor::filesystem::path path;
    kelmor::filesystem::file_handle handle;
    kelmor::filesystem::posix_filesystem fs;
    // Set once an attempt has created or truncated the file.
    bool touched = false;
    std::string pending;  // accepted bytes not yet written
    // The staging folder the file lies in, through which it is reached; null: by its path.
    const staging_folder* staging = nullptr;
    // Why the file could last not be opened, written or closed (a full disk, say); clear when
    // that never happened. Kept across attempts, so the caller of a failed download can say why.
    std::error_code error;

    // True when open, or opened now; otherwise the standard-error line and false.
    bool openIfNotOpen();
    // Accepts the bytes, writing what has gathered once a batch is full; false on a write error.
    bool write(std::string_view bytes);
    // Writes what has gathered; false on a write error.
    bool flush();
    // Closes the file when it is open, ignoring the result and dropping what had gathered.
    void closeQuietly();
    // Closes it and removes what the attempts wrote, for a download that finally failed.
    void discard();
};

// Writes a download to its target, as received or decoded from LZMA-alone on the fly.
class VorpelDownloadHandler : public kelmor::net::NetHandler, public CheckSHA1 {
public:
    VorpelDownloadHandler(const std::string& expectedSha1, const kelmor::filesystem::path& target, int index,
                          TransferProgress progress, bool decompress);
    VorpelDownloadHandler(const VorpelDownloadHandler&) = delete;
    VorpelDownloadHandler& operator=(const VorpelDownloadHandler&) = delete;

    int finish(kelmor::net::NetRequest* request) override;
    int write(kelmor::net::NetRequest* request, const char* data, size_t size) override;
    // Reports `index`.
    void progress(kelmor::net::NetRequest* request, std::int64_t now, std::int64_t total) override;
    // The decoder's sink, and the plain writer of an undecoded download.
    bool write_decoded(std::string_view chunk);

    SaveToFile file;
    LZMADecoder decoder;
    std::int32_t index;
    TransferProgress onProgress;
    std::int32_t tries = 0;
    std::int32_t maxTries = 3;
    bool decompress;
    // The served size the release states: more bytes than that can never match its digest, so
    // they fail the transfer at once instead of filling the disk. Counted per attempt.
    std::uint64_t maxBytes = UINT64_MAX;
    std::uint64_t received = 0;
    // The size of the file a decoded download gives: a stream that decodes to more fails the
    // transfer as soon as more would be written. Counted per attempt.
    std::uint64_t maxDecoded = UINT64_MAX;
    std::uint64_t decoded = 0;

private:
    // True when the attempt that just ended produced the whole, closed file.
    bool acceptAttempt(kelmor::net::NetRequest* request);
};

// An unqueued GET of `download.url` whose handler stores the data at `download.target`: raw data
// checked against the content SHA-1, LZMA data against the SHA-1 of the stream (decoded on the
// way only with `decompress`). Empty for any other compression. With `staging`, the target is a
// file of that folder (which must outlive the request).
std::shared_ptr<kelmor::net::NetRequest> make_download_operation(const vorpel::download_operation& download, int index,
                                                                 TransferProgress progress, bool decompress,
                                                                 const staging_folder* staging = nullptr);

// An unqueued GET of the release manifest at `url` whose handler collects it in `body`, checked
// against `expectedSha1`. Each of its transfers ends after `transferMs` at the latest, so the
// whole fetch ends within the handler's four transfers of that length (TransferLimits.h);
// a caller passes another length only to test.
std::shared_ptr<kelmor::net::NetRequest> make_manifest_request(
    const std::string& url, const std::string& expectedSha1, std::string& body, TransferProgress progress,
    std::int64_t transferMs = kelmor::net::limits::releaseManifestTransferMs);
