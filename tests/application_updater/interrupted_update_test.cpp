// The updater executable killed with SIGKILL at a step of an update of a few hundred files,
// then run again: right after the kill, every file or link that both releases hold is still
// there, old or new; the second run must bring the folder to the release exactly, leave no
// temporary file in it and remove the staging folder. Here a sample of the steps, one of each
// kind; KELMOR_KILL_SWEEP=1 (scripts/kill-sweep) tries every step in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/application_updater/interrupted_update.h"

namespace {

using namespace kelmor_test;

// The first step whose text starts with `kind`, counting from 1; 0 when none.
int firstStep(const StepRun& run, const std::string& kind) {
    for (std::size_t i = 0; i < run.steps.size(); ++i)
        if (run.steps[i].rfind(kind, 0) == 0) return static_cast<int>(i) + 1;
    return 0;
}

TEST_F(InterruptedUpdate, AnUninterruptedRunReachesTheReleaseWithEveryKindOfStep) {
    installA();
    const StepRun run = runUpdater(StepWatch::kNever);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(holdsItems(launcherDir(), b));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "B");
    EXPECT_FALSE(fs::exists(staging()));
    for (const char* kind : {"download started", "download written", "CopyFile(", "DeleteFile(", "Mklink(", "Mkdir(",
                             "Rmdir(", "SetPermissions(", "Decompress(", "clean-up", "Vorpel update succeeded"})
        EXPECT_NE(firstStep(run, kind), 0) << kind;
}

TEST_F(InterruptedUpdate, ARunKilledAtAStepOfEachKindConvergesWhenRunAgain) {
    installA();
    const StepRun reference = runUpdater(StepWatch::kNever);
    ASSERT_EQ(reference.exitStatus, 0) << reference.output;
    std::vector<int> points = {1, static_cast<int>(reference.steps.size()) / 2};
    for (const char* kind : {"download written", "CopyFile(", "DeleteFile(", "Mklink(", "Rmdir(", "Decompress(",
                             "clean-up", "Vorpel update succeeded"})
        points.push_back(firstStep(reference, kind));
    for (const int point : points) {
        const KillOutcome outcome = killThenRerun(point);
        EXPECT_TRUE(outcome.keptInPlace) << "killed at step " << point << " (" << reference.steps[point - 1] << ")";
        EXPECT_TRUE(outcome.converged())
            << "killed at step " << point << " (" << reference.steps[point - 1] << "): rerun " << outcome.rerunStatus
            << ", version " << outcome.version << ", staging left " << outcome.stagingLeft << ", " << outcome.holdsB.message();
    }
}

// The whole sweep, by hand: every step of the reference run in turn.
TEST_F(InterruptedUpdate, EveryKillPointConvergesWhenRunAgain) {
    if (!std::getenv("KELMOR_KILL_SWEEP")) GTEST_SKIP() << "set KELMOR_KILL_SWEEP=1 for the whole sweep";
    installA();
    const StepRun reference = runUpdater(StepWatch::kNever);
    ASSERT_EQ(reference.exitStatus, 0) << reference.output;
    const int steps = static_cast<int>(reference.steps.size());
    // KELMOR_SWEEP_FROM and KELMOR_SWEEP_TO narrow the sweep to a range of steps.
    const int from = std::getenv("KELMOR_SWEEP_FROM") ? std::atoi(std::getenv("KELMOR_SWEEP_FROM")) : 1;
    const int to = std::getenv("KELMOR_SWEEP_TO") ? std::min(steps, std::atoi(std::getenv("KELMOR_SWEEP_TO"))) : steps;
    int killed = 0, converged = 0;
    for (int point = from; point <= to; ++point) {
        const KillOutcome outcome = killThenRerun(point);
        killed += outcome.killed.killed && outcome.killed.exitStatus == -1;
        if (!outcome.keptInPlace)
            ADD_FAILURE() << "killed at step " << point << " (" << reference.steps[point - 1] << "): "
                          << outcome.keptInPlace.message();
        if (outcome.converged()) ++converged;
        else ADD_FAILURE() << "killed at step " << point << " (" << reference.steps[point - 1] << "): rerun "
                           << outcome.rerunStatus << " after a run that ended " << outcome.killed.exitStatus << ", version " << outcome.version << ", "
                           << outcome.holdsB.message();
    }
    std::printf("kill sweep: %zu files in B, %d steps, %d kill points tried, %d runs ended by the kill, "
                "%d reruns converged\n",
                b.size(), steps, to - from + 1, killed, converged);
}

}  // namespace
