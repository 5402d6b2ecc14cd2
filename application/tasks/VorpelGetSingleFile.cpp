#include <future>
#include <memory>

#include "application/tasks/CheckedDownloads.h"
#include "application/tasks/UpdateProgress.h"
#include "application/tasks/UpdateRecords.h"
#include "application/tasks/VorpelUpdate.h"
#include "common/src/vorpel/Release.h"

namespace {

using kelmor::filesystem::path;
namespace NetRequestStatus = kelmor::net::NetRequestStatus;

// Queues the request and blocks until the queue is done with it; true when it succeeded.
bool runToCompletion(kelmor::net::NetQueue& queue, const std::shared_ptr<kelmor::net::NetRequest>& request) {
    // The future is taken before the request is handed over, and the status is read only after the
    // wait, once the queue has finished with it. A promise gives out its future once, so a request
    // can pass through here a single time.
    std::future<void> done = request->done.get_future();
    queue.queue_action(request);
    done.wait();
    return request->status == NetRequestStatus::Success;
}

// The release named by the entry, or an invalid one once the reason has been recorded.
vorpel::release fetchRelease(kelmor::net::NetQueue& queue, const UpdateEntry& entry,
                             const std::function<void(double)>& progress) {
    std::string body;
    const auto onBytes = [&progress](int, long long now, long long total) {
        progress(singleFileManifestProgress(now, total));
    };
    auto request = make_manifest_request(entry.url, entry.sha1, body, onBytes);
    if (!runToCompletion(queue, request)) {
        UPDATE_EVENT_ERROR << "Could not get manifest from vorpel backend.\n";
        vorpel::release none;
        none.valid = false;
        return none;
    }
    vorpel::release release = vorpel::release::fromVorpelManifestContents(body);
    if (!release.valid)
        UPDATE_EVENT_ERROR << "Specified file is not a valid manifest or there was an error while reading the file.\n";
    return release;
}

}  // namespace

bool vorpelGetSingleFile(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const path& file,
                         const path& destination, std::function<void(double)> progress,
                         std::function<void(const std::string&)> status) {
    if (!progress) progress = [](double) {};
    if (!status) status = [](const std::string&) {};
    progress(0.0);
    status("Downloading manifest");
    const vorpel::release release = fetchRelease(queue, entry, progress);
    if (!release.valid) return false;

    const std::string name = file.toUnixyPath();
    const auto found = release.files.find(file);
    if (found == release.files.end()) {
        UPDATE_CRUMB_ERROR << "The manifest does not contain the requested file (" << name << ").\n";
        return false;
    }
    const auto sources = release.sources.find(found->second.sha1);
    if (sources == release.sources.end() || sources->second.empty()) {
        UPDATE_CRUMB_ERROR << "The manifest does not contain any usable source of requested file (" << file << ").\n";
        return false;
    }
    const vorpel::source_entry& source = *sources->second.begin();
    if (source.kind != vorpel::download_source_kind) {
        UPDATE_CRUMB_ERROR << "The source for the requested file (" << file << ") is not a download.\n";
        return false;
    }

    const vorpel::download_operation download(found->second, source, destination);
    progress(10.0);
    status("Downloading " + name);
    const auto onBytes = [&progress](int, long long now, long long total) { progress(singleFileProgress(now, total)); };
    auto request = make_download_operation(download, 0, onBytes, true);
    if (!request) {
        UPDATE_CRUMB_ERROR << "The source for the requested file (" << file << ") has no compression this updater knows.\n";
        return false;
    }
    // Decoded on the way, the file never grows past the size its release gives it.
    if (auto* handler = dynamic_cast<VorpelDownloadHandler*>(request->handler.get()))
        handler->maxDecoded = found->second.size;
    if (runToCompletion(queue, request)) return true;
    UPDATE_CRUMB_ERROR << "The requested file (" << file << ") has failed to download to " << destination.toUnixyPath()
                       << "\n";
    return false;
}
