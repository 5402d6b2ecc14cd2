#include "application/tasks/OperationRunner.h"

#include <algorithm>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "application/tasks/PlacedFile.h"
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

const std::string no_sha1;

// Whether a content step moves its staged file into place instead of copying it. Decided on the
// calling thread when the step is handed to the pool; the one place that weighs the reasons.
class move_or_copy {
public:
    move_or_copy(const std::vector<vorpel::update_operation>& operations, std::size_t first, const path& target)
        : operations_(operations), target_(target) {
        for (std::size_t i = first; i < operations.size(); ++i)
            if (isContentOperation(operations[i])) lastReader_[operations[i].source.toAbstractPath()] = i;
    }

    // A plain copy that is the last step reading its staged file may move it, when the folder it
    // goes into lies on the staged file's filesystem (asked once per folder: a mount point may
    // lie anywhere inside the target). The result is the same, without writing every byte again.
    bool moves(std::size_t index) {
        const vorpel::update_operation& op = operations_[index];
        if (op.type != vorpel::UpdateOperationType::CopyFile) return false;
        if (lastReader_[op.source.toAbstractPath()] != index) return false;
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

}  // namespace

operation_runner::operation_runner(const kelmor::filesystem::base_filesystem& fs, const path& target,
                                   const vorpel::release& release, std::function<void(double)> progress, int threads)
    : fs_(fs), target_(target), release_(release), progress_(std::move(progress)), threads_(threads) {}

int operation_runner::defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, which
    // run treats as sequential, and turns 16 cores into 8.
    return std::clamp(static_cast<int>(cores), 1, max_threads);
}

// The reference points into release_ or at no_sha1, not at a temporary, since pool tasks keep
// using it after this returns.
const std::string& operation_runner::decodedSha1(const vorpel::update_operation& op) const {
    if (op.type != vorpel::UpdateOperationType::Decompress) return no_sha1;
    const auto found = release_.files.find(op.destination);
    return found == release_.files.end() ? no_sha1 : found->second.sha1;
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
        placed_file placed(target_ / relative);
        std::error_code ec = prepareEntry(fs_, op, decodedSha1(op), placed);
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
    const std::size_t total = end - first;
    std::vector<placed_file> placed;
    placed.reserve(total);
    for (std::size_t k = 0; k < total; ++k) placed.emplace_back(target_ / operations[first + k].destination);
    std::vector<bool> moving(total, false);
    move_or_copy choice(operations, first, target_);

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
        placed[k] = placed_file(target_ / op.destination);
        moving[k] = choice.moves(first + k);
        const auto prepare = [this, &op, &slot = placed[k], move = moving[k]] {
            return move ? slot.adopt(fs_, op.source, op.executable) : prepareEntry(fs_, op, decodedSha1(op), slot);
        };
        if (pool) {
            prepared[k] = pool->addTask(prepare, static_cast<long long>(k));
        } else {
            std::promise<std::error_code> now;
            now.set_value(prepare());
            prepared[k] = now.get_future();
        }
    };
    // Waits for the preparations from `from` on and removes what they made.
    const auto discardFrom = [&](std::size_t from) {
        for (std::size_t j = from; j < submitted; ++j) prepared[j].wait();
        for (std::size_t j = from; j < submitted; ++j) placed[j].discard(fs_);
        submitted = std::min(submitted, from);
    };
    const std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(threads_) * window_per_thread);
    const auto fillTo = [&](std::size_t upTo) {
        while (submitted < std::min(total, upTo)) submitNext();
    };
    fillTo(window);

    for (std::size_t k = 0; k < total; ++k) {
        const vorpel::update_operation& op = operations[first + k];
        UPDATE_LOG_INFO << describeOperation(op, target_);
        std::error_code ec = outcome(prepared[k]);
        if (!ec) ec = placed[k].commit(fs_);
        if (!ec) {
            placed[k].writeNotes();
            replaced_.replaced(op.destination);
        } else {
            // Not the step's failure yet: what was prepared after it may have taken its space.
            if (moving[k] && ec == std::errc::cross_device_link) choice.refuse(op);
            discardFrom(k + 1);
            ec = placeAlone(op);
        }
        if (!finishStep(op, first + k, ec)) {
            discardFrom(k + 1);
            return false;
        }
        fillTo(k + 1 + window);
    }
    return true;
}
