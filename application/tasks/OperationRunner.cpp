#include "application/tasks/OperationRunner.h"

#include <algorithm>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "application/tasks/PlacedFile.h"
#include "application/tasks/StagingGuard.h"
#include "application/tasks/UpdateOperations.h"
#include "application/tasks/UpdateProgress.h"
#include "application/tasks/UpdateRecords.h"
#include "util/ThreadPool.h"

namespace {

using kelmor::filesystem::path;

constexpr int max_threads = 8;
// Prepared files waiting for their commit, per thread: enough to keep every thread busy while
// the calling thread renames, few enough that a failure has little to throw away and that the
// disk never holds many new files beside their old versions at once.
constexpr std::size_t window_per_thread = 4;

// A file that another user owns could be changed by them after it was checked: only the user's
// own may become part of the component by a move, anything else is copied.
bool mayMove(const staging_folder* staging, const path& source) {
    return staging == nullptr || !staging->holds(source) || staging->isUsersOwn(source);
}

// The copies in [first, end) that may move their staged file instead: the last step that reads
// it, when the staging folder lies on the target's filesystem. The plan's result is the same,
// without writing every byte a second time.
std::vector<bool> movableSources(const std::vector<vorpel::update_operation>& operations, std::size_t first,
                                 std::size_t end, const path& target, const staging_folder* staging) {
    std::vector<bool> movable(end - first, false);
    if (first == end || !onSameFilesystem(operations[first].source.parent_path(), target)) return movable;
    std::unordered_map<std::string, std::size_t> lastReader;
    for (std::size_t i = first; i < operations.size(); ++i)
        if (isContentOperation(operations[i])) lastReader[operations[i].source.toAbstractPath()] = i;
    for (std::size_t i = first; i < end; ++i)
        movable[i - first] = operations[i].type == vorpel::UpdateOperationType::CopyFile &&
                             lastReader[operations[i].source.toAbstractPath()] == i &&
                             mayMove(staging, operations[i].source);
    return movable;
}

}  // namespace

operation_runner::operation_runner(const kelmor::filesystem::base_filesystem& fs, const path& target,
                                   const vorpel::release& release, std::function<void(double)> progress, int threads,
                                   const staging_folder* staging)
    : fs_(fs),
      target_(target),
      release_(release),
      progress_(std::move(progress)),
      threads_(threads),
      staging_(staging) {}

int operation_runner::defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, max_threads);
}

std::optional<expected_content> operation_runner::expectedContent(const vorpel::update_operation& op) const {
    if (!isContentOperation(op)) return std::nullopt;
    const auto found = release_.files.find(op.destination);
    if (found == release_.files.end()) return std::nullopt;
    return expected_content{found->second.size, found->second.sha1};
}

bool operation_runner::finishStep(const vorpel::update_operation& op, std::size_t index, std::size_t count,
                                  const std::error_code& ec) {
    if (ec) {
        UPDATE_CRUMB_ERROR << "Update failed for: " << op.destination.toUnixyPath() << ", Error: " << ec.message();
        return false;
    }
    progress_(operationProgress(index, count));
    return true;
}

bool operation_runner::run(const std::vector<vorpel::update_operation>& operations) {
    count_ = operations.size();
    for (std::size_t i = 0; i < operations.size();) {
        const vorpel::update_operation& op = operations[i];
        if (threads_ > 1 && isContentOperation(op)) {
            std::size_t end = i;
            while (end < operations.size() && isContentOperation(operations[end])) ++end;
            if (end - i > 1) {
                if (!runContent(operations, i, end)) return false;
                i = end;
                continue;
            }
        }
        UPDATE_LOG_INFO << describeOperation(op, target_);
        if (!finishStep(op, i, count_, applyOperation(fs_, op, target_, expectedContent(op), staging_))) return false;
        ++i;
    }
    return true;
}

bool operation_runner::runContent(const std::vector<vorpel::update_operation>& operations, std::size_t first,
                                  std::size_t end) {
    const std::size_t total = end - first;
    std::vector<placed_file> placed;
    placed.reserve(total);
    for (std::size_t k = 0; k < total; ++k) placed.emplace_back(target_ / operations[first + k].destination, staging_);

    const std::vector<bool> movable = movableSources(operations, first, end, target_, staging_);
    std::optional<threadpool::Executer> pool;
    try {
        pool.emplace("update_files", threads_);
    } catch (const std::system_error&) {
        pool.reset();
    }
    std::vector<std::future<std::error_code>> prepared(total);
    std::size_t submitted = 0;
    const auto submitNext = [&] {
        const std::size_t k = submitted++;
        const vorpel::update_operation& op = operations[first + k];
        const bool move = movable[k];
        const auto prepare = [this, &op, expected = expectedContent(op), &slot = placed[k], move] {
            return move ? slot.adopt(fs_, op.source, op.executable) : prepareContent(fs_, op, expected, slot);
        };
        if (pool) {
            prepared[k] = pool->addTask(prepare, static_cast<long long>(k));
        } else {
            std::promise<std::error_code> now;
            now.set_value(prepare());
            prepared[k] = now.get_future();
        }
    };
    const std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(threads_) * window_per_thread);
    while (submitted < std::min(total, window)) submitNext();

    for (std::size_t k = 0; k < total; ++k) {
        const vorpel::update_operation& op = operations[first + k];
        UPDATE_LOG_INFO << describeOperation(op, target_);
        std::error_code ec;
        try {
            ec = prepared[k].get();
        } catch (...) {  // only an allocation can fail this way
            ec = std::make_error_code(std::errc::not_enough_memory);
        }
        if (!ec) ec = placed[k].commit(fs_);
        if (submitted < total) submitNext();
        if (!finishStep(op, first + k, count_, ec)) {
            // Nothing after the failed step may take effect: wait for the files in preparation
            // and remove them all.
            for (std::size_t j = k + 1; j < submitted; ++j) prepared[j].wait();
            for (std::size_t j = k + 1; j < submitted; ++j) placed[j].discard(fs_);
            return false;
        }
    }
    return true;
}
