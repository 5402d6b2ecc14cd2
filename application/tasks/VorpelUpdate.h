#pragma once
// The component update driver: brings one folder on disk to one release of a component.
//
// vorpelUpdate, in order: takes the update lock beside the staging folder (waiting for another
// update to finish), fetches the release manifest and checks its SHA-1, inspects the installed
// folder, plans the downloads and operations, downloads every needed content into the staging
// folder (LZMA content stays compressed there), applies the operations in plan order, checks on
// the disk that no link it made leads outside the folder, prints "OK" and removes the staging
// folder. True exactly when the folder now holds the release.
//
// Callers may rely on:
//  - the status texts, in this order: "Downloading manifest...", "Inspecting current version and
//    preparing for update...", "Downloading update files...", "Updating...", "Cleaning up..."
//    (shown, not logged);
//  - progress from 0 to 5 for the manifest and 5 to 85 for the downloads (both called on the
//    queue's worker thread), 85 to below 100 after each operation, and -1.0 when inspection and
//    clean-up begin (both on the calling thread); status only on the calling thread;
//  - nothing in the folder changes unless every download succeeded; its ".version" is removed
//    before the first operation, so an update that stops halfway never claims a version (the
//    caller writes it after a success), unless the options say the folder has none of ours;
//  - a file is decoded or copied beside its destination and renamed into place once whole and
//    once its bytes have the size and SHA-1 its release gives (writing stops as soon as more
//    would come); a file or link that the release keeps at its path is replaced by such a
//    rename, never removed first (unless the disk has no room for both); a failed operation
//    leaves the operations before it applied and runs none after it;
//  - a release holding a name or path too long for the filesystem of the target folder is
//    refused as an invalid manifest before anything is downloaded or changed;
//  - the temporary folder (the staging folder's parent) and the staging folder are refused
//    unless they are this user's own, and are held open from then on: the lock file, every
//    staged file and the clean-up are reached through them, so renaming a folder above them
//    changes nothing (see StagingGuard.h); every download creates its staged file afresh;
//    after a failure the staging folder keeps what was downloaded, except downloads that failed.
// Empty callbacks are allowed.
//
// vorpelGetSingleFile fetches one file of a release (its path in the release) to `destination`,
// decoding LZMA on the way; it reports 0 to 10 for the manifest and 10 to 100 for the file.
//
// decompressFile decodes the LZMA-alone file `source` into `destination` through a temporary
// file beside it; a bad stream (or, with the longer form, decoded bytes other than expected)
// gives `std::errc::no_message_available`, output beyond the expected size
// `std::errc::file_too_large`, and either leaves `destination` as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include "application/tasks/PlacedFile.h"
#include "application/tasks/UpdateTargetOptions.h"
#include "application/utils/LauncherConfiguration.h"
#include "common/src/net/NetQueue.h"
#include "common/src/net/TransferLimits.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

bool vorpelUpdate(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const kelmor::filesystem::path& target,
                  const kelmor::filesystem::path& staging, std::function<void(double)> progress,
                  std::function<void(const std::string&)> status);

// What a host may follow of an update beyond percentages and status texts. Every member may be
// empty (the default), and the update itself runs the same whichever are given.
struct update_watchers {
    // The byte counts of the download phase, at each byte-count report of a transfer: `total` is
    // the planned size of every download together (the sizes the release states), the same in
    // every call of a run, whatever totals the transfers report on the way; `received` is what
    // has arrived of it, each download counted up to its planned size, and never decreases (a
    // transfer tried again counts from where it had got); 0 <= received <= total. The
    // percentages follow the transfers' own totals instead, so the two may differ while a
    // transfer has reported no total yet. Called on the queue's worker thread, right before the
    // percentage the same report gives (when it gives one), so a window showing both updates
    // them together.
    std::function<void(std::int64_t received, std::int64_t total)> transferred;
    // The download phase is over (every download done or failed); calling thread.
    std::function<void()> transfersEnded;
    // The driver is about to write its "OK" line to standard output; calling thread.
    std::function<void()> beforeOutput;
};

// vorpelUpdate as above, also reporting to `watchers`. Each transfer of the release manifest ends
// after `manifestTransferMs` at the latest (four transfers at most); only tests pass another.
bool vorpelUpdate(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const kelmor::filesystem::path& target,
                  const kelmor::filesystem::path& staging, std::function<void(double)> progress,
                  std::function<void(const std::string&)> status, update_watchers watchers,
                  std::int64_t manifestTransferMs = kelmor::net::limits::releaseManifestTransferMs);
// The same for a target that is not a component folder of ours (UpdateTargetOptions.h).
bool vorpelUpdate(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const kelmor::filesystem::path& target,
                  const kelmor::filesystem::path& staging, std::function<void(double)> progress,
                  std::function<void(const std::string&)> status, update_watchers watchers,
                  const update_target_options& options,
                  std::int64_t manifestTransferMs = kelmor::net::limits::releaseManifestTransferMs);

bool vorpelGetSingleFile(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const kelmor::filesystem::path& file,
                         const kelmor::filesystem::path& destination, std::function<void(double)> progress,
                         std::function<void(const std::string&)> status);

std::error_code decompressFile(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                               const kelmor::filesystem::path& destination);
// The same, with the size and SHA-1 the decoded bytes must have and the executable bit to give
// the file.
std::error_code decompressFile(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                               const kelmor::filesystem::path& destination, const expected_content& expected,
                               bool executable);
