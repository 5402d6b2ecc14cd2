#pragma once
// Applies the operations of an update plan to the folder being updated, in plan order: before
// each step its Info log line, after each success progress(85 + 15 * i / n), and at the first
// failure the Error breadcrumb "Update failed for: <destination as planned>, Error: <message>",
// after which no later step takes effect and the earlier ones stay applied.
//
// Files and links are placed beside their paths and renamed over them (UpdateOperations.h). A
// file or link that the release still holds at the same path is never removed first: its
// DeleteFile is logged at its turn and left to the step that renames the new entry over the old
// one, so the path holds one of the two at every moment (ReplacedEntries.h, which also tells
// what happens when the disk has no room for both).
//
// The costly part of the content steps (decoding or copying a staged file) runs ahead on a pool
// of threads once their folders exist: a run of consecutive CopyFile and Decompress steps (the
// plan puts all of them after the folder creations) is prepared beside the destinations, a
// bounded window at a time, while the calling thread commits each in order with one rename.
// The disk ends as a run on one thread would leave it: a step whose preparation or commit
// failed discards every file prepared after it and is tried once more alone at its turn (the
// later preparations may have taken the space it needed); only that try can fail the step, and
// then every file prepared after it is discarded. The last copy of a staged file moves it into
// place instead, when the destination's folder lies on the staged file's filesystem: the staging
// folder, removed after a success anyway, then no longer holds that download after a failure.
// The decoder's messages of a step reach standard error only when the step takes effect or fails.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "application/tasks/ReplacedEntries.h"
#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

class operation_runner {
public:
    // `release` is the target release (for the SHA-1 of decoded files); `threads` below 2 runs
    // every step on the calling thread.
    operation_runner(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& target,
                     const vorpel::release& release, std::function<void(double)> progress, int threads);

    // True when every operation succeeded; a failure has been recorded.
    bool run(const std::vector<vorpel::update_operation>& operations);

    // The pool size used by the driver: the machine's cores, at most 8.
    static int defaultThreads();

private:
    bool runContent(const std::vector<vorpel::update_operation>& operations, std::size_t first, std::size_t end);
    std::error_code applyAlone(const vorpel::update_operation& op, std::size_t index);
    std::error_code placeAlone(const vorpel::update_operation& op);
    bool finishStep(const vorpel::update_operation& op, std::size_t index, const std::error_code& ec);
    const std::string& decodedSha1(const vorpel::update_operation& op) const;

    const kelmor::filesystem::base_filesystem& fs_;
    const kelmor::filesystem::path target_;
    const vorpel::release& release_;
    std::function<void(double)> progress_;
    int threads_;
    std::size_t count_ = 0;
    replaced_entries replaced_;
};
