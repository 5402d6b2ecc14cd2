// The percentages of an update, from the byte counts and steps that drive them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "application/tasks/UpdateProgress.h"

namespace {

struct Counts {
    long long now, total;
    double manifest, singleManifest, singleFile;
};

TEST(UpdateProgress, ManifestAndSingleFileSharesFollowTheirRules) {
    const Counts cases[] = {
        {0, 0, 0.0, 0.0, 10.0},          // total unknown
        {50, 0, 0.0, 0.0, 10.0},         // still unknown
        {0, 1000, 0.0, 0.0, 10.0},
        {500, 1000, 2.5, 5.0, 55.0},
        {1000, 1000, 5.0, 10.0, 100.0},
        {1500, 1000, 5.0, 10.0, 100.0},  // more than announced never passes the share
        {-5, 1000, 0.0, 0.0, 10.0},
    };
    for (const Counts& c : cases) {
        EXPECT_DOUBLE_EQ(manifestProgress(c.now, c.total), c.manifest) << c.now << "/" << c.total;
        EXPECT_DOUBLE_EQ(singleFileManifestProgress(c.now, c.total), c.singleManifest) << c.now << "/" << c.total;
        EXPECT_DOUBLE_EQ(singleFileProgress(c.now, c.total), c.singleFile) << c.now << "/" << c.total;
    }
}

TEST(UpdateProgress, OperationsRunFrom85ToJustBelow100) {
    EXPECT_DOUBLE_EQ(operationProgress(0, 4), 85.0);
    EXPECT_DOUBLE_EQ(operationProgress(2, 4), 92.5);
    EXPECT_DOUBLE_EQ(operationProgress(3, 4), 96.25);
}

TEST(DownloadProgress, PlannedSizesStandInUntilATransferReportsItsTotal) {
    download_progress table;
    ASSERT_TRUE(table.add(100));
    ASSERT_TRUE(table.add(300));
    EXPECT_EQ(table.report(0, 50, 100), std::optional<double>(5.0 + 80.0 * 50 / 400));
    // The second reports a total of 0 before its real one: its planned size leaves the sum.
    EXPECT_EQ(table.report(1, 0, 0), std::optional<double>(5.0 + 80.0 * 50 / 100));
    EXPECT_EQ(table.report(1, 100, 300), std::optional<double>(5.0 + 80.0 * 150 / 400));
    EXPECT_EQ(table.report(1, 900, 300), std::optional<double>(5.0 + 80.0 * 350 / 400));  // clamped to its total
    EXPECT_EQ(table.report(0, 100, 100), std::optional<double>(85.0));
    EXPECT_EQ(table.report(7, 1, 1), std::nullopt);  // no such download
}

TEST(DownloadProgress, TheCountsToShowKeepThePlannedTotalAndOnlyGrowWhateverTheTransfersReport) {
    download_progress table;
    ASSERT_TRUE(table.add(100));
    ASSERT_TRUE(table.add(300));
    const struct {
        std::size_t index;
        long long now, total;
        std::int64_t shown;             // plannedReceived afterwards
        std::optional<double> percent;  // the aggregate rule, unchanged
    } steps[] = {
        {0, 0, 0, 0, 5.0},                  // before the headers: no total yet
        {1, 0, 0, 0, std::nullopt},
        {0, 50, 0, 50, std::nullopt},       // bytes without a length
        {0, 50, 100, 50, 5.0 + 80.0 * 50 / 100},
        {1, 120, 0, 170, 5.0 + 80.0 * 50 / 100},
        {1, 120, 300, 170, 5.0 + 80.0 * 170 / 400},
        {1, 0, 300, 170, 5.0 + 80.0 * 50 / 400},  // tried again from the start
        {1, 100, 300, 170, 5.0 + 80.0 * 150 / 400},
        {1, 200, 300, 250, 5.0 + 80.0 * 250 / 400},
        {0, 900, 900, 300, 5.0 + 80.0 * 1100 / 1200},  // more than planned counts as planned
        {1, -5, 300, 300, 5.0 + 80.0 * 900 / 1200},
        {1, 300, 300, 400, 5.0 + 80.0 * 1200 / 1200},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(table.report(step.index, step.now, step.total), step.percent) << step.index << ": " << step.now;
        EXPECT_EQ(table.plannedReceived(), step.shown) << step.index << ": " << step.now;
        EXPECT_EQ(table.plannedSum(), 400) << step.index << ": " << step.now;
    }
}

TEST(DownloadProgress, NothingIsReportedWhileEveryTotalIsZero) {
    download_progress table;
    ASSERT_TRUE(table.add(10));
    ASSERT_TRUE(table.add(20));
    EXPECT_NE(table.report(0, 0, 0), std::nullopt);
    EXPECT_EQ(table.report(1, 0, 0), std::nullopt);
}

TEST(DownloadProgress, SizesThatDoNotFitTheSignedSumAreRefused) {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    download_progress table;
    EXPECT_FALSE(table.add(max + 1));
    ASSERT_TRUE(table.add(max - 10));
    EXPECT_FALSE(table.add(11));
    EXPECT_TRUE(table.add(10));
    EXPECT_EQ(table.totalSum(), std::numeric_limits<std::int64_t>::max());
    // A transfer announcing more than the sums can hold is dropped rather than wrapped.
    EXPECT_EQ(table.report(1, 0, std::numeric_limits<long long>::max()), std::nullopt);
    const auto value = table.report(1, 5, 10);
    ASSERT_TRUE(value);
    EXPECT_GE(*value, 5.0);
    EXPECT_LE(*value, 85.0);
}

}  // namespace
