#pragma once
// Applies the operations of an update plan to the folder being updated, in plan order, with the
// records and progress of the Part's sequence: before each step its Info log line, after each
// success progress(85 + 15 * i / n), and at the first failure the Error breadcrumb
// "Update failed for: <destination as planned>, Error: <message>", after which no later step
// takes effect and the earlier ones stay applied.
//
// The costly part of the content steps (decoding or copying a staged file) runs ahead on a pool
// of threads once their folders exist: a run of consecutive CopyFile and Decompress steps (the
// plan puts all of them after the folder creations) is prepared beside the destinations, a
// bounded window at a time, while the calling thread commits each in order with one rename. A
// failure discards every prepared file that was not committed, so the disk ends as a strictly
// sequential run that stopped at the same step would leave it. The last copy of a staged file
// moves it into place instead, when staging and target share a filesystem and the file is the
// user's own: the staging folder, removed after a success anyway, then no longer holds that
// download after a failure.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/tasks/PlacedFile.h"
#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

class staging_folder;

class operation_runner {
public:
    // `release` is the target release (for the size and SHA-1 of each file); `threads` below 2 runs
    // every step on the calling thread. Staged sources are reached through `staging` when given.
    operation_runner(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& target,
                     const vorpel::release& release, std::function<void(double)> progress, int threads,
                     const staging_folder* staging = nullptr);

    // True when every operation succeeded; a failure has been recorded.
    bool run(const std::vector<vorpel::update_operation>& operations);

    // The pool size used by the driver: the machine's cores, at most 8.
    static int defaultThreads();

private:
    struct content_run;

    bool runContent(const std::vector<vorpel::update_operation>& operations, std::size_t first, std::size_t end);
    bool finishStep(const vorpel::update_operation& op, std::size_t index, std::size_t count, const std::error_code& ec);
    std::optional<expected_content> expectedContent(const vorpel::update_operation& op) const;

    const kelmor::filesystem::base_filesystem& fs_;
    const kelmor::filesystem::path target_;
    const vorpel::release& release_;
    std::function<void(double)> progress_;
    int threads_;
    const staging_folder* staging_;
    std::size_t count_ = 0;
};
