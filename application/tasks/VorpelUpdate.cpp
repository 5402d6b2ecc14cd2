#include "application/tasks/VorpelUpdate.h"

#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "application/tasks/CheckedDownloads.h"
#include "application/tasks/ForeignFolders.h"
#include "application/tasks/LinkContainment.h"
#include "application/tasks/OperationRunner.h"
#include "application/tasks/PathLimits.h"
#include "application/tasks/StagingGuard.h"
#include "application/tasks/StartFilesOrder.h"
#include "application/tasks/UpdateProgress.h"
#include "application/tasks/UpdateRecords.h"
#include "application/tasks/UpdateSteps.h"
#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/posix_filesystem.h"

namespace {

using kelmor::filesystem::path;
namespace NetRequestStatus = kelmor::net::NetRequestStatus;

// A download that failed because its file could not be written (a full staging disk) says so:
// the transfer's own outcome would only tell that it failed.
void reportFileError(const kelmor::net::NetRequest& request) {
    // The cast gives null for a request with another kind of handler, which has no file to report
    // on. Without a file error nothing is added either, and the caller's own message stands alone.
    const auto* handler = dynamic_cast<const VorpelDownloadHandler*>(request.handler.get());
    if (handler == nullptr || !handler->file.error) return;
    UPDATE_CRUMB_ERROR << "Writing " << handler->file.path.toUnixyPath()
                       << " failed. Error: " << handler->file.error.message();
}

// The release's file sizes and served sizes, each summed in signed 64 bits: a release whose
// sums do not fit could not be counted and is refused like any other invalid one.
bool sizesAddUp(const vorpel::release& r) {
    std::int64_t files = 0;
    std::int64_t served = 0;
    // The first test keeps the cast from turning a huge size into a negative one, the second
    // catches the sum. Two sizes of 2^62 each pass the first test, but together they make 2^63,
    // one more than a signed 64-bit value holds, so the second is refused.
    const auto add = [](std::int64_t& sum, std::uint64_t size) {
        return size <= static_cast<std::uint64_t>(INT64_MAX) &&
               !__builtin_add_overflow(sum, static_cast<std::int64_t>(size), &sum);
    };
    for (const auto& [name, file] : r.files)
        if (!add(files, file.size)) return false;
    // Every source of a content is counted, even where a plan would need just one, so this sum is
    // an upper limit for what is downloaded.
    for (const auto& [sha1, sources] : r.sources)
        for (const vorpel::source_entry& source : sources)
            if (!add(served, source.size)) return false;
    return true;
}

// A folder whose update stops halfway must not claim the version it had: the caller writes
// ".version" again only after the last operation succeeded.
bool removeVersionFile(const kelmor::filesystem::base_filesystem& fs, const path& target) {
    const path versionFile = target / ".version";
    std::error_code ec;
    if (fs.remove(versionFile, ec)) return true;
    UPDATE_CRUMB_ERROR << "Update failed for: " << versionFile.toUnixyPath() << ", Error: " << ec.message();
    return false;
}

// One run of vorpelUpdate: its steps in order, each failing step recording why.
class component_update {
public:
    component_update(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const path& target, const path& staging,
                     std::function<void(double)> progress, std::function<void(const std::string&)> status,
                     update_watchers watchers, const update_target_options& options, std::int64_t manifestTransferMs)
        : queue_(queue),
          entry_(entry),
          target_(target),
          staging_(staging),
          progress_(progress ? std::move(progress) : [](double) {}),
          steps_(status ? std::move(status) : [](const std::string&) {}, progress_),
          watchers_(std::move(watchers)),
          options_(options),
          manifestTransferMs_(manifestTransferMs) {}

    bool run() {
        // The || chain stops at the first step that returns false, so a later step can rely on the
        // results of all earlier ones. Clean-up is outside the chain because its outcome does not
        // change the result.
        if (!lockStaging() || !fetchManifest() || !inspect() || !plan() || !download() || !apply()) return false;
        cleanUp();
        return true;
    }

private:
    bool lockStaging();
    bool fetchManifest();
    bool inspect();
    bool plan();
    bool download();
    bool apply();
    void cleanUp();
    bool reportFolder(const path& folder, const folder_check& check);

    kelmor::net::NetQueue& queue_;
    const UpdateEntry& entry_;
    const path& target_;
    const path& staging_;
    std::function<void(double)> progress_;
    update_steps steps_;
    update_watchers watchers_;
    const update_target_options& options_;
    std::int64_t manifestTransferMs_;
    kelmor::filesystem::posix_filesystem fs_;
    // Created once the temporary folder is checked; every staged file is reached through it.
    std::optional<staging_folder> staging_folder_;
    std::optional<update_lock> lock_;
    vorpel::release targetRelease_;
    vorpel::release current_;
    vorpel::update_solution plan_;
};

// Refusals name the folder and the option that picks another one.
bool component_update::reportFolder(const path& folder, const folder_check& check) {
    if (check.problem == folder_problem::none) return true;
    if (check.problem == folder_problem::cannot_create)
        UPDATE_CRUMB_ERROR << folder << " could not be created as a directory. Error: " << check.error.message();
    else
        UPDATE_CRUMB_ERROR << describeFolderProblem(folder, check);
    return false;
}

// The lock file lies beside the staging folder, in the temporary folder, which is checked
// first: a lock in a folder that others control would be theirs to take away.
bool component_update::lockStaging() {
    folder_check check;
    staging_folder_ = staging_folder::openTemporary(staging_, check);
    if (!staging_folder_) {
        reportFolder(staging_.parent_path(), check);
        return false;
    }
    bool waited = false;
    std::error_code ec;
    lock_ = staging_folder_->lock(waited, ec);
    if (!lock_) {
        UPDATE_CRUMB_ERROR << "Could not lock " << staging_folder_->lockFile().toUnixyPath()
                           << ". Error: " << ec.message();
        return false;
    }
    if (waited) UPDATE_CRUMB_INFO << "Waited for another update to finish with " << staging_;
    return true;
}

bool component_update::fetchManifest() {
    steps_.enter(update_step::manifest);
    std::string body;
    const auto onBytes = [this](int, long long now, long long total) { progress_(manifestProgress(now, total)); };
    auto request = make_manifest_request(entry_.url, entry_.sha1, body, onBytes, manifestTransferMs_);
    std::future<void> done = request->done.get_future();
    queue_.queue_action(request);
    done.wait();
    if (request->status != NetRequestStatus::Success) {
        UPDATE_CRUMB_ERROR << "Could not get manifest from vorpel backend.";
        return false;
    }
    targetRelease_ = vorpel::release::fromVorpelManifestContents(body);
    if (!targetRelease_.valid || !sizesAddUp(targetRelease_) ||
        !fitsPathLimits(targetRelease_, target_, pathLimitsOf(target_))) {
        UPDATE_CRUMB_ERROR << "Specified file is not a valid manifest or there was an error while reading the file.";
        return false;
    }
    return true;
}

bool component_update::inspect() {
    steps_.enter(update_step::inspection);
    UPDATE_CRUMB_INFO << "Target path: " << target_;
    std::error_code ec;
    if (!fs_.recursive_mkdir(target_, ec)) {
        UPDATE_CRUMB_ERROR << target_ << " could not be created as a directory. Error: " << ec.message();
        return false;
    }
    std::string finding;
    current_ = vorpel::release::fromInspectedFolder(fs_, target_, leftOutPaths(options_.foreignFolders), ec, finding);
    if (!current_.valid) {
        // A walk that stopped at an entry it cannot describe leaves no error code: name the entry.
        UPDATE_CRUMB_ERROR << "Inspection of " << target_
                           << " failed. Error: " << (ec || finding.empty() ? ec.message() : finding);
        return false;
    }
    if (!keepForeignFolders(options_.foreignFolders, target_, targetRelease_, current_)) return false;
    UPDATE_CRUMB_INFO << "Staging path: " << staging_;
    return reportFolder(staging_, staging_folder_->openStaging());
}

bool component_update::plan() {
    plan_ = vorpel::computeUpdateSolution(staging_, current_, targetRelease_);
    if (!plan_.valid) {
        UPDATE_CRUMB_ERROR << "No update could be planned for " << target_
                           << ": some content of the release has no download of a known kind.";
        return false;
    }
    if (options_.startFiles) orderStartFilesLast(plan_.operations, targetRelease_, *options_.startFiles);
    return true;
}

bool component_update::download() {
    download_progress table;
    std::vector<std::shared_ptr<kelmor::net::NetRequest>> requests;
    const auto onBytes = [this, &table](int index, long long now, long long total) {
        const std::optional<double> percent = table.report(static_cast<std::size_t>(index), now, total);
        if (watchers_.transferred) watchers_.transferred(table.plannedReceived(), table.plannedSum());
        if (percent) progress_(*percent);
    };
    for (const vorpel::download_operation& d : plan_.downloads) {
        auto request = make_download_operation(d, static_cast<int>(requests.size()), onBytes, false,
                                               &*staging_folder_);
        if (!request) {
            UPDATE_CRUMB_ERROR << "Could not construct download object for " << d.url;
            return false;
        }
        // The release's sizes were summed when it was read, so its downloads always fit.
        table.add(d.size);
        requests.push_back(std::move(request));
    }
    steps_.enter(update_step::download);
    std::vector<std::future<void>> done;
    done.reserve(requests.size());
    for (const auto& request : requests) done.push_back(request->done.get_future());
    for (const auto& request : requests) queue_.queue_action(request);
    bool failed = false;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        done[i].wait();
        if (requests[i]->status == NetRequestStatus::Success) continue;
        UPDATE_CRUMB_ERROR << "Download of " << requests[i]->url << " failed.";
        reportFileError(*requests[i]);
        failed = true;
    }
    if (watchers_.transfersEnded) watchers_.transfersEnded();
    if (failed) UPDATE_EVENT_ERROR << "Some downloads failed, update will not proceed.";
    return !failed;
}

bool component_update::apply() {
    steps_.enter(update_step::operations);
    if (options_.versionFile && !plan_.operations.empty() && !removeVersionFile(fs_, target_)) return false;
    operation_runner runner(fs_, target_, targetRelease_, progress_, operation_runner::defaultThreads(),
                            &*staging_folder_);
    if (!runner.run(plan_.operations)) return false;
    const std::vector<path> escaping = escapingLinks(fs_, target_, plan_.operations);
    for (const path& link : escaping) {
        std::error_code ignored;
        fs_.remove(link, ignored);
        UPDATE_CRUMB_ERROR << "Update failed for: " << link.toUnixyPath()
                           << ", Error: the link leads outside the folder being updated and was removed.";
    }
    if (!escaping.empty()) return false;
    if (watchers_.beforeOutput) watchers_.beforeOutput();
    std::fputs("OK\n", stdout);
    std::fflush(stdout);
    return true;
}

void component_update::cleanUp() {
    steps_.enter(update_step::clean_up);
    std::error_code ec;
    if (!staging_folder_->removeAll(ec))
        UPDATE_CRUMB_INFO << "Failed to clean up the staging folder... we will proceed anyway, because this is not "
                             "critical.";
}

}  // namespace

bool vorpelUpdate(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const path& target, const path& staging,
                  std::function<void(double)> progress, std::function<void(const std::string&)> status) {
    // Empty watchers are skipped wherever the driver would call them, so both forms run the same
    // update.
    return vorpelUpdate(queue, entry, target, staging, std::move(progress), std::move(status), update_watchers{});
}

bool vorpelUpdate(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const path& target, const path& staging,
                  std::function<void(double)> progress, std::function<void(const std::string&)> status,
                  update_watchers watchers, std::int64_t manifestTransferMs) {
    return vorpelUpdate(queue, entry, target, staging, std::move(progress), std::move(status), std::move(watchers),
                        update_target_options{}, manifestTransferMs);
}

bool vorpelUpdate(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const path& target, const path& staging,
                  std::function<void(double)> progress, std::function<void(const std::string&)> status,
                  update_watchers watchers, const update_target_options& options, std::int64_t manifestTransferMs) {
    component_update update(queue, entry, target, staging, std::move(progress), std::move(status),
                            std::move(watchers), options, manifestTransferMs);
    return update.run();
}
