#include "application/tasks/OperationRunner.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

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

// Whether a content step moves its staged file into place instead of copying it. Decided on the
// calling thread when the step is handed to the pool; the one place that weighs the reasons.
class move_or_copy {
public:
    move_or_copy(const std::vector<vorpel::update_operation>& operations, std::size_t first, const path& target,
                 const staging_folder* staging)
        : operations_(operations), target_(target), staging_(staging) {
        for (std::size_t i = first; i < operations.size(); ++i)
            if (isContentOperation(operations[i])) lastReader_[operations[i].source.toAbstractPath()] = i;
    }

    // A plain copy that is the last step reading its staged file may move it, when the file is
    // the user's own and the folder it goes into lies on the staged file's filesystem (asked once
    // per folder: a mount point may lie anywhere inside the target). The result is the same,
    // without writing every byte again.
    bool moves(std::size_t index) {
        const vorpel::update_operation& op = operations_[index];
        if (op.type != vorpel::UpdateOperationType::CopyFile) return false;
        if (lastReader_[op.source.toAbstractPath()] != index) return false;
        if (!mayMove(staging_, op.source)) return false;
        return folderTakes(op.source, folderOf(op));
    }

    // A move into the folder of `op` answered EXDEV (two mounts of one filesystem look alike to
    // stat): copy into it from now on.
    void refuse(const vorpel::update_operation& op) { sameFilesystem_[folderOf(op)] = false; }

private:
    std::string folderOf(const vorpel::update_operation& op) const {
        return (target_ / op.destination).parent_path().toAbstractPath();
    }

    bool folderTakes(const path& staged, const std::string& folder) {
        const auto known = sameFilesystem_.find(folder);
        if (known != sameFilesystem_.end()) return known->second;
        return sameFilesystem_[folder] = onSameFilesystem(staged, path::fromAbstractPath(folder));
    }

    const std::vector<vorpel::update_operation>& operations_;
    const path& target_;
    const staging_folder* staging_;
    std::unordered_map<std::string, std::size_t> lastReader_;
    std::unordered_map<std::string, bool> sameFilesystem_;
};

std::error_code outcome(std::future<std::error_code>& prepared) {
    try {
        return prepared.get();
    } catch (...) {  // only an allocation can fail this way
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

// The content steps [first, end) of a plan, prepared ahead on a pool of threads, a bounded
// window at a time, and committed in order by the calling thread.
class preparation_window {
public:
    using prepare_step = std::function<std::error_code(const vorpel::update_operation&, placed_file&, bool move)>;

    preparation_window(const kelmor::filesystem::base_filesystem& fs,
                       const std::vector<vorpel::update_operation>& operations, std::size_t first, std::size_t end,
                       const path& target, int threads, const staging_folder* staging, prepare_step prepare)
        : fs_(fs),
          operations_(operations),
          first_(first),
          total_(end - first),
          target_(target),
          staging_(staging),
          choice_(operations, first, target, staging),
          prepare_(std::move(prepare)),
          moving_(total_, false),
          prepared_(total_),
          window_(std::max<std::size_t>(1, static_cast<std::size_t>(threads) * window_per_thread)) {
        placed_.reserve(total_);
        for (std::size_t k = 0; k < total_; ++k) placed_.emplace_back(target / operations[first + k].destination, staging);
        try {
            pool_.emplace("update_files", threads);
        } catch (const std::system_error&) {
            pool_.reset();
        }
        fillTo(window_);
    }

    // Waits for step k's preparation and renames its result into place; its decoder messages are
    // written when that succeeds.
    std::error_code commit(std::size_t k) {
        std::error_code ec = outcome(prepared_[k]);
        if (!ec) ec = placed_[k].commit(fs_);
        if (!ec) placed_[k].writeNotes();
        if (ec && moving_[k] && ec == std::errc::cross_device_link) choice_.refuse(operations_[first_ + k]);
        return ec;
    }

    // Waits for the preparations after step k and removes what they made; they are handed out
    // again by the next refill.
    void discardAfter(std::size_t k) {
        for (std::size_t j = k + 1; j < submitted_; ++j) prepared_[j].wait();
        for (std::size_t j = k + 1; j < submitted_; ++j) placed_[j].discard(fs_);
        submitted_ = std::min(submitted_, k + 1);
    }

    // Step k is done: keeps a full window of steps after it in preparation.
    void refill(std::size_t k) { fillTo(k + 1 + window_); }

private:
    void fillTo(std::size_t upTo) {
        while (submitted_ < std::min(total_, upTo)) submitNext();
    }

    void submitNext() {
        const std::size_t k = submitted_++;
        const vorpel::update_operation& op = operations_[first_ + k];
        placed_[k] = placed_file(target_ / op.destination, staging_);
        const bool move = choice_.moves(first_ + k);
        moving_[k] = move;
        const auto task = [this, &op, &slot = placed_[k], move] { return prepare_(op, slot, move); };
        if (pool_) {
            prepared_[k] = pool_->addTask(task, static_cast<long long>(k));
            return;
        }
        std::promise<std::error_code> now;
        now.set_value(task());
        prepared_[k] = now.get_future();
    }

    const kelmor::filesystem::base_filesystem& fs_;
    const std::vector<vorpel::update_operation>& operations_;
    const std::size_t first_;
    const std::size_t total_;
    const path& target_;
    const staging_folder* staging_;
    move_or_copy choice_;
    prepare_step prepare_;
    std::vector<placed_file> placed_;
    std::vector<bool> moving_;
    std::vector<std::future<std::error_code>> prepared_;
    const std::size_t window_;
    std::size_t submitted_ = 0;
    std::optional<threadpool::Executer> pool_;  // last: its threads end before the rest goes
};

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
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#ifdef __linux__
    // A process held to fewer cores (taskset, a container's cpuset) would only crowd them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
    return std::clamp(cores, 1, max_threads);
}

std::optional<expected_content> operation_runner::expectedContent(const vorpel::update_operation& op) const {
    if (!isContentOperation(op)) return std::nullopt;
    const auto found = release_.files.find(op.destination);
    if (found == release_.files.end()) return std::nullopt;
    return expected_content{found->second.size, found->second.sha1};
}

bool operation_runner::finishStep(const vorpel::update_operation& op, std::size_t index, const std::error_code& ec) {
    if (ec) {
        UPDATE_CRUMB_ERROR << "Update failed for: " << op.destination.toUnixyPath() << ", Error: " << ec.message();
        return false;
    }
    progress_(operationProgress(index, count_));
    return true;
}

bool operation_runner::run(const std::vector<vorpel::update_operation>& operations) {
    count_ = operations.size();
    replaced_ = replaced_entries(operations);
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
        if (!finishStep(op, i, applyAlone(op, i))) return false;
        ++i;
    }
    return true;
}

std::error_code operation_runner::applyAlone(const vorpel::update_operation& op, std::size_t index) {
    if (placesEntry(op)) return placeAlone(op);
    if (op.type == vorpel::UpdateOperationType::DeleteFile && replaced_.deferred(index)) {
        replaced_.reached(op.destination);
        return {};
    }
    return applyOperation(fs_, op, target_);
}

std::error_code operation_runner::placeAlone(const vorpel::update_operation& op) {
    const path& relative = placedPath(op);
    for (;;) {
        // A fresh placement for every try: only the last one's decoder messages are shown.
        placed_file placed(target_ / relative, staging_);
        std::error_code ec = prepareEntry(fs_, op, expectedContent(op), placed);
        if (!ec) ec = placed.commit(fs_);
        std::error_code removing;
        if (lacksSpace(ec) && replaced_.makeRoom(fs_, target_, relative, removing)) continue;
        placed.writeNotes();
        if (removing) return removing;
        if (!ec) replaced_.replaced(relative);
        return ec;
    }
}

bool operation_runner::runContent(const std::vector<vorpel::update_operation>& operations, std::size_t first,
                                  std::size_t end) {
    const auto prepare = [this](const vorpel::update_operation& op, placed_file& slot, bool move) {
        return move ? slot.adopt(fs_, op.source, op.executable) : prepareEntry(fs_, op, expectedContent(op), slot);
    };
    preparation_window window(fs_, operations, first, end, target_, threads_, staging_, prepare);
    for (std::size_t k = 0; k < end - first; ++k) {
        const vorpel::update_operation& op = operations[first + k];
        UPDATE_LOG_INFO << describeOperation(op, target_);
        std::error_code ec = window.commit(k);
        if (!ec) {
            replaced_.replaced(op.destination);
        } else {
            // Not the step's failure yet: what was prepared after it may have taken its space.
            window.discardAfter(k);
            ec = placeAlone(op);
        }
        if (!finishStep(op, first + k, ec)) {
            window.discardAfter(k);
            return false;
        }
        window.refill(k);
    }
    return true;
}
