/*
 * Checks which release of a list a client is offered. A table drives rollout::select through pick,
 * which turns the returned pointer into an index; a sweep over progress values tests
 * includesClient by itself, and the last test calls selectSuitableRelease on real Release objects.
 * Snapshots take the head of the list, stable versions take the first complete roll-out, and other
 * strategies compare a number made from group and client with the progress. When either of the
 * latter two finds no match, the last release is returned rather than null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/ReleaseSelection.h"
#include "common/src/vorpel/RolloutRules.h"

namespace {

using vorpel::SelectionStrategy;
using vorpel::rollout::State;

// Positions in a list start at 0, so this can't be mistaken for one.
constexpr int kNone = -1;

// Index of the selected release in a list built from (group, progress) pairs, kNone for null.
int pick(const std::vector<State>& states, SelectionStrategy strategy, std::uint32_t clientId) {
    // The lambda tells select how to get the roll-out state of an element; here the elements are
    // the states themselves. The subtraction below is defined only because the result points into
    // states and not to a copy.
    const State* chosen = vorpel::rollout::select(states, strategy, clientId, [](const State& s) { return s; });
    return chosen == nullptr ? kNone : static_cast<int>(chosen - states.data());
}

struct SelectionCase {
    std::string name;
    std::vector<State> releases;  // {group, progress}
    // A plain number rather than the enum, so that rows can carry values such as 5 that name no
    // strategy; the test body casts it.
    std::uint32_t strategy;
    std::uint32_t clientId;
    int expected;
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class SelectionTable : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTable, PicksTheExpectedRelease) {
    const SelectionCase& c = GetParam();
    EXPECT_EQ(pick(c.releases, static_cast<SelectionStrategy>(c.strategy), c.clientId), c.expected);
}

// Unsigned, this is 4294967295, whose remainder by 100 is 95. Read as signed it would be -1, with
// a remainder below any progress from 0 up, and the row that expects exclusion at progress 95
// would fail.
const std::uint32_t kAllBits = 0xffffffffu;

// For stable versions a progress outside 0 to 99 counts as complete, so -1 and 101 both do. In the
// experiment, client 98 and group 5 give 103 % 100 = 3 and are included at progress -1, so a
// negative progress must not act as a low bound. The fallback ignores the roll-out: {7, 7} alone
// goes to client 0 although 7 < 7 fails.
INSTANTIATE_TEST_SUITE_P(
    Strategies, SelectionTable,
    ::testing::Values(
        // An empty list is the only way to get null.
        SelectionCase{"EmptyStable", {}, 0, 0, kNone},
        SelectionCase{"EmptySnapshots", {}, 1, 0, kNone},
        SelectionCase{"EmptyExperiment", {}, 2, 0, kNone},
        SelectionCase{"EmptyUnknownStrategy", {}, 5, 0, kNone},
        // Snapshots: the first release whatever its roll-out.
        SelectionCase{"SnapshotsTakesFirstAtProgressZero", {{0, 0}, {0, 100}}, 1, 0, 0},
        SelectionCase{"SnapshotsTakesFirstAtNegativeProgress", {{3, -5}, {0, 100}}, 1, 77, 0},
        // Stable: the first fully rolled-out release, else the last.
        SelectionCase{"StableSkipsPartialRollout", {{0, 50}, {0, 100}, {0, 100}}, 0, 0, 1},
        SelectionCase{"StableProgress99IsNotEnough", {{0, 50}, {0, 99}}, 0, 0, 1},
        SelectionCase{"StableFallsBackToLast", {{0, 99}, {0, 0}, {0, 10}}, 0, 0, 2},
        SelectionCase{"StableNegativeCountsAsComplete", {{0, 50}, {0, -1}, {0, 100}}, 0, 0, 1},
        SelectionCase{"StableAbove100IsComplete", {{0, 101}, {0, 100}}, 0, 0, 0},
        SelectionCase{"StableIgnoresGroupAndClient", {{9, 100}}, 0, 12345, 0},
        // Controlled experiment: (group ^ clientId) % 100 < progress.
        SelectionCase{"ExperimentGroup7Progress8Included", {{7, 8}, {0, 100}}, 2, 0, 0},
        SelectionCase{"ExperimentGroup7Progress7Excluded", {{7, 7}, {0, 100}}, 2, 0, 1},
        SelectionCase{"ExperimentOnlyReleaseExcludedStillReturned", {{7, 7}}, 2, 0, 0},
        SelectionCase{"ExperimentProgressZeroSkipped", {{0, 0}, {0, 1}}, 2, 0, 1},
        SelectionCase{"ExperimentAllZeroGivesLast", {{0, 0}, {1, 0}, {2, 0}}, 2, 0, 2},
        SelectionCase{"ExperimentProgress100IncludesEveryone", {{0, 50}, {0, 100}}, 2, 99, 1},
        SelectionCase{"ExperimentNegativeProgressIncludesEveryone", {{5, -1}, {0, 100}}, 2, 98, 0},
        SelectionCase{"ExperimentClientXorGroup", {{0x10, 20}, {0, 100}}, 2, 0x05, 1},  // 0x15 = 21
        SelectionCase{"ExperimentClientXorGroupIncluded", {{0x10, 22}, {0, 100}}, 2, 0x05, 0},
        SelectionCase{"ExperimentXorIsUnsigned95Excluded", {{0, 95}, {0, 100}}, 2, kAllBits, 1},
        SelectionCase{"ExperimentXorIsUnsigned95Included", {{0, 96}, {0, 100}}, 2, kAllBits, 0},
        SelectionCase{"ExperimentGroupAllBitsClientZero", {{kAllBits, 96}}, 2, 0, 0},
        // Any strategy value but 0 and 1 behaves as the experiment.
        SelectionCase{"Strategy5LikeExperimentIncluded", {{7, 8}, {0, 100}}, 5, 0, 0},
        SelectionCase{"Strategy5LikeExperimentExcluded", {{7, 7}, {0, 100}}, 5, 0, 1},
        SelectionCase{"StrategyMaxLikeExperiment", {{0, 0}, {0, 50}}, kAllBits, 0, 1}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(RolloutRules, SameClientGetsTheSameAnswerAndRolloutGrowsMonotonically) {
    // A client in a roll-out at progress p stays in it for every larger p.
    for (std::uint32_t client : {0u, 1u, 42u, 99u, 100u, 4242u, kAllBits}) {
        // With group 13, client 0 gets the number 13 and joins at progress 14; client 100 gets 105
        // % 100 = 5 and joins at 6.
        bool included = false;
        for (std::int32_t progress = 0; progress <= 100; ++progress) {
            const bool now = vorpel::rollout::includesClient({13, progress}, client);
            EXPECT_TRUE(!included || now) << "client " << client << " dropped at progress " << progress;
            EXPECT_EQ(now, vorpel::rollout::includesClient({13, progress}, client));
            included = now;
        }
        // After the loop this holds the answer for progress 100. The remainder is at most 99, so
        // no client can be left out.
        EXPECT_TRUE(included) << "progress 100 must include client " << client;
    }
}

TEST(SelectSuitableRelease, PointsIntoTheGivenList) {
    std::vector<vorpel::Release> releases(3);
    releases[0].availability.progress = 10;
    releases[0].availability.group = 5;
    releases[1].availability.progress = 100;
    releases[2].availability.progress = 0;
    using vorpel::SelectionStrategy;
    EXPECT_EQ(vorpel::selectSuitableRelease({}, SelectionStrategy::StableVersions, 0), nullptr);
    // Addresses are compared, so a copy of the right release would fail. The pointer holds only as
    // long as the vector keeps its storage.
    EXPECT_EQ(vorpel::selectSuitableRelease(releases, SelectionStrategy::Snapshots, 0), &releases[0]);
    EXPECT_EQ(vorpel::selectSuitableRelease(releases, SelectionStrategy::StableVersions, 0), &releases[1]);
    // (5 ^ 1) % 100 = 4 < 10: in the first release's roll-out; (5 ^ 100) % 100 = 97: not.
    EXPECT_EQ(vorpel::selectSuitableRelease(releases, SelectionStrategy::ControlledExperiment, 1), &releases[0]);
    EXPECT_EQ(vorpel::selectSuitableRelease(releases, SelectionStrategy::ControlledExperiment, 100), &releases[1]);
    // Now no release is complete, and the stable strategy falls back to the last one even though
    // its progress is 0.
    releases[1].availability.progress = 99;
    EXPECT_EQ(vorpel::selectSuitableRelease(releases, SelectionStrategy::StableVersions, 0), &releases[2]);
}

}  // namespace
