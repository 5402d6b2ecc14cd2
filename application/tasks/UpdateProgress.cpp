#include "application/tasks/UpdateProgress.h"

#include <algorithm>
#include <limits>

double manifestProgress(long long now, long long total) {
    if (total < 1) return 0.0;
    const long long part = std::clamp(now, 0LL, total);
    return 5.0 * static_cast<double>(part) / static_cast<double>(total);
}

double singleFileManifestProgress(long long now, long long total) {
    if (total < 1) return 0.0;
    // Covers counts beyond the total as well: 120 of 100 gives 10, not 12.
    if (now >= total) return 10.0;
    return 10.0 * static_cast<double>(std::max(now, 0LL)) / static_cast<double>(total);
}

double singleFileProgress(long long now, long long total) {
    if (total < 1) return 10.0;
    const long long part = std::clamp(now, 0LL, total);
    return 10.0 + 90.0 * static_cast<double>(part) / static_cast<double>(total);
}

double operationProgress(std::size_t index, std::size_t count) {
    if (count == 0) return 85.0;
    return 85.0 + 15.0 * static_cast<double>(index) / static_cast<double>(count);
}

bool download_progress::add(std::uint64_t size) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (size > limit) return false;
    const auto planned = static_cast<std::int64_t>(size);
    std::int64_t plannedSum = 0;
    std::int64_t totals = 0;
    if (__builtin_add_overflow(plannedSum_, planned, &plannedSum) ||
        __builtin_add_overflow(totalSum_, planned, &totals))
        return false;
    plannedSum_ = plannedSum;
    totalSum_ = totals;
    records_.push_back(record{0, planned, planned, 0});
    return true;
}

void download_progress::reach(record& r, long long now) {
    const std::int64_t reached = std::clamp<long long>(now, r.reached, r.planned);
    plannedReceived_ += reached - r.reached;
    r.reached = reached;
}

std::optional<double> download_progress::report(std::size_t index, long long now, long long total) {
    if (index >= records_.size()) return std::nullopt;
    record& r = records_[index];
    reach(r, now);
    const std::int64_t newTotal = std::max<long long>(total, 0);
    const std::int64_t newReceived = std::clamp<long long>(now, 0, newTotal);
    std::int64_t received = 0;
    std::int64_t totals = 0;
    // Each record holds at most its total, so the sums only overflow on absurd totals.
    if (__builtin_add_overflow(receivedSum_ - r.received, newReceived, &received) ||
        __builtin_add_overflow(totalSum_ - r.total, newTotal, &totals))
        return std::nullopt;
    receivedSum_ = received;
    totalSum_ = totals;
    r.received = newReceived;
    r.total = newTotal;
    if (totalSum_ <= 0) return std::nullopt;
    return 5.0 + 80.0 * static_cast<double>(receivedSum_) / static_cast<double>(totalSum_);
}
