#include "application/tasks/CheckedDownloads.h"

#include <cstdio>

namespace {

namespace NetRequestStatus = kelmor::net::NetRequestStatus;

// The handlers' answers to the queue (NetHandler::finish).
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kRetry = 2;

}  // namespace

// Taking the final digest ends the hash, so it is asked for once per attempt and a new SHA1
// replaces it before a retry.
bool CheckSHA1::finish() { return hash.final() == expected; }

CheckedManifestHandler::CheckedManifestHandler(const std::string& expectedSha1, std::string& bodyText,
                                               TransferProgress progress)
    : CheckSHA1(expectedSha1), body(&bodyText), onProgress(std::move(progress)) {}

int CheckedManifestHandler::finish(kelmor::net::NetRequest* request) {
    if (request->status == NetRequestStatus::Success && CheckSHA1::finish()) return NetHandler::finish(request);
    hash = SHA1();
    body->clear();
    // maxTries counts repeats, not attempts: with maxTries 2 and tries starting at 0, two failures
    // return kRetry and the third returns kFailed.
    if (tries >= maxTries) return kFailed;
    ++tries;
    return kRetry;
}

int CheckedManifestHandler::write(kelmor::net::NetRequest*, const char* data, size_t size) {
    // The first test keeps the subtraction from wrapping. With maxBytes 100 and 90 bytes held, a
    // chunk of 10 fits and one of 11 is refused.
    if (body->size() > maxBytes || size > maxBytes - body->size()) return 1;
    hash.update(data, size);
    body->append(data, size);
    return 0;
}

void CheckedManifestHandler::progress(kelmor::net::NetRequest*, std::int64_t now, std::int64_t total) {
    onProgress(0, now, total);
}

bool SaveToFile::openIfNotOpen() {
    if (!handle.empty()) return true;
    std::error_code ec;
    handle = staging != nullptr ? staging->create(path, ec) : fs.open_file(path, "wb", ec);
    if (!handle.empty()) {
        touched = true;
        return true;
    }
    error = ec;
    const std::string line = "Failed to open file " + path.toUnixyPath() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return false;
}

bool SaveToFile::write(std::string_view bytes) {
    pending.append(bytes);
    // True may mean only that the bytes are buffered; the rest reaches the file at the flush in
    // acceptAttempt.
    return pending.size() < batch || flush();
}

bool SaveToFile::flush() {
    if (pending.empty()) return true;
    std::error_code ec;
    const bool written = fs.write_file(handle, pending.data(), pending.size(), ec) && !ec;
    if (!written) error = ec ? ec : std::make_error_code(std::errc::io_error);
    pending.clear();
    return written;
}

void SaveToFile::closeQuietly() {
    pending.clear();
    if (handle.empty()) return;
    std::error_code ignored;
    fs.close_file(handle, ignored);
}

void SaveToFile::discard() {
    closeQuietly();
    if (!touched) return;
    std::error_code ignored;
    if (staging != nullptr)
        staging->remove(path, ignored);
    else
        fs.remove(path, ignored);
    touched = false;
}

VorpelDownloadHandler::VorpelDownloadHandler(const std::string& expectedSha1, const kelmor::filesystem::path& target,
                                             int position, TransferProgress progress, bool decode)
    : CheckSHA1(expectedSha1),
      file{target, {}, {}, false, {}, nullptr, {}},
      decoder([this](std::string_view chunk) { return write_decoded(chunk); }),
      index(position),
      onProgress(std::move(progress)),
      decompress(decode) {}

bool VorpelDownloadHandler::write_decoded(std::string_view chunk) {
    if (decompress && chunk.size() > maxDecoded - decoded) return false;
    decoded += chunk.size();
    if (!file.openIfNotOpen()) return false;
    if (file.write(chunk)) return true;
    file.closeQuietly();
    return false;
}

int VorpelDownloadHandler::write(kelmor::net::NetRequest*, const char* data, size_t size) {
    // The limit and the hash both apply to the bytes as received, before any decoding.
    if (size > maxBytes - received) return 1;
    received += size;
    hash.update(data, size);
    const bool accepted = decompress ? decoder.write(data, size) : write_decoded(std::string_view(data, size));
    return accepted ? 0 : 1;
}

void VorpelDownloadHandler::progress(kelmor::net::NetRequest*, std::int64_t now, std::int64_t total) {
    onProgress(index, now, total);
}

bool VorpelDownloadHandler::acceptAttempt(kelmor::net::NetRequest* request) {
    // The digest is checked before the decoder's end, and both before the last batch is flushed
    // and the file closed.
    if (request->status != NetRequestStatus::Success || !CheckSHA1::finish()) return false;
    if (decompress && !decoder.finish()) return false;
    // An empty body (or a stream that decodes to nothing) still has to leave its file behind.
    if (!file.openIfNotOpen() || !file.flush()) return false;
    std::error_code ec;
    if (file.fs.close_file(file.handle, ec) && !ec) return true;
    // Buffered bytes that find no room show up only here.
    file.error = ec ? ec : std::make_error_code(std::errc::io_error);
    return false;
}

int VorpelDownloadHandler::finish(kelmor::net::NetRequest* request) {
    if (acceptAttempt(request)) return kDone;
    received = 0;
    decoded = 0;
    hash = SHA1();
    decoder.reset();
    file.closeQuietly();
    if (tries >= maxTries) {
        file.discard();
        return kFailed;
    }
    ++tries;
    return kRetry;
}

std::shared_ptr<kelmor::net::NetRequest> make_download_operation(const vorpel::download_operation& download, int index,
                                                                 TransferProgress progress, bool decompress,
                                                                 const staging_folder* staging) {
    std::shared_ptr<VorpelDownloadHandler> handler;
    switch (download.compression) {
        case vorpel::CompressionType::Lzma:
            handler = std::make_shared<VorpelDownloadHandler>(download.source_sha1, download.target, index,
                                                              std::move(progress), decompress);
            break;
        case vorpel::CompressionType::Raw:
            handler = std::make_shared<VorpelDownloadHandler>(download.sha1, download.target, index,
                                                              std::move(progress), false);
            break;
        default:
            return nullptr;
    }
    handler->maxBytes = download.size;
    handler->file.staging = staging;
    auto request = std::make_shared<kelmor::net::NetRequest>(download.url);
    request->setHandler(std::move(handler));
    return request;
}

std::shared_ptr<kelmor::net::NetRequest> make_manifest_request(const std::string& url, const std::string& expectedSha1,
                                                               std::string& body, TransferProgress progress,
                                                               std::int64_t transferMs) {
    auto request = std::make_shared<kelmor::net::NetRequest>(url);
    request->timeoutMs = transferMs;
    request->setHandler(std::make_shared<CheckedManifestHandler>(expectedSha1, body, std::move(progress)));
    return request;
}
