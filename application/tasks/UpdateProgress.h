#pragma once
// The percentages an update reports, on one scale of 0 to 100: the release manifest takes 0 to
// 5, the downloads together 5 to 85, the operations 85 to 100 (the last value reported is below
// 100). -1 stands for a phase without a percentage.
//
// Examples: manifest 512 of 1024 bytes gives 2.5; two downloads planned at 100 and 300 bytes
// with 50 bytes of the first received give 5 + 80 * 50 / 400 = 15 (and, while the second then
// reports a total of 0, 5 + 80 * 50 / 100 = 45, the counts shown staying 50 of 400); operation
// 3 of 4 done (index 2) gives 85 + 15 * 2 / 4 = 92.5.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr double indeterminate_progress = -1.0;

// 5 * now / total, with now taken between 0 and total; 0 while the total is unknown.
double manifestProgress(long long now, long long total);

// The single-file fetch's manifest share: 10 * now / total, 10 once complete, 0 while unknown.
double singleFileManifestProgress(long long now, long long total);

// The single-file fetch's file share: 10 + 90 * now / total, 10 while the total is unknown.
double singleFileProgress(long long now, long long total);

// 85 + 15 * index / count after the operation at `index` (from 0) of `count` succeeded.
double operationProgress(std::size_t index, std::size_t count);

// The byte counts of every planned download, summed in signed 64 bits. Written by one thread at
// a time (the queue's worker, while the planner waits).
//
// Two views of the same reports:
//  - the percentage follows the latest counts of every transfer, a planned size standing in for
//    the total of a download until its transfer reports one (a total of 0, as a transfer reports
//    before its headers or without a length, takes that size out of the sum meanwhile);
//  - the counts to show beside it follow the plan alone: the planned sizes together, the same
//    for the whole phase, and what has arrived of them, each download counted up to its planned
//    size and never below what it had reached, so that count only grows (a transfer tried again
//    starts from 0 without taking back what was shown).
class download_progress {
public:
    // Adds a download planned at `size` bytes; false when the sum of the planned sizes would no
    // longer fit, which makes the release unusable.
    bool add(std::uint64_t size);

    // Takes the latest counts of download `index` (now clamped to 0..total) and gives the
    // aggregate percentage, 5 + 80 * received / total, or nothing while every total is 0, or when
    // the counts would overflow the sums (such a report is dropped from the percentage).
    std::optional<double> report(std::size_t index, long long now, long long total);

    // The sums behind the percentage.
    std::int64_t receivedSum() const { return receivedSum_; }
    std::int64_t totalSum() const { return totalSum_; }

    // The counts to show: 0 <= plannedReceived() <= plannedSum(), the first never decreasing,
    // the second fixed once every download is added.
    std::int64_t plannedReceived() const { return plannedReceived_; }
    std::int64_t plannedSum() const { return plannedSum_; }

private:
    struct record {
        std::int64_t received = 0;
        std::int64_t total = 0;
        std::int64_t planned = 0;
        std::int64_t reached = 0;  // the most of `planned` any transfer of it has received
    };
    void reach(record& r, long long now);

    std::vector<record> records_;
    std::int64_t receivedSum_ = 0;
    std::int64_t totalSum_ = 0;
    std::int64_t plannedReceived_ = 0;
    std::int64_t plannedSum_ = 0;
};
