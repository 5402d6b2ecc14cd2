/*
 * Starts a probe program as a real child through fw::Task and judges it by its termination and by
 * the report file it writes. Most cases use runProbe, which configures, launches and waits; those
 * that need other settings, a failed start, a second launch or no wait drive a Task directly.
 * launch() returns an error that tests true on failure, hence the ASSERT_FALSE around it.
 * Termination results are read after waitUntilExit().
 */
#include "platform/frameworks/Task.h"

#include "tests/fixtures/temp_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace fw = kelmor::platform::frameworks;
using kelmor_test::readLines;
using kelmor_test::TempFolder;

namespace {

// Runs the probe with `arguments` in `folder` and waits for it; null when it did not start.
std::unique_ptr<fw::Task> runProbe(std::vector<std::string> arguments, std::string folder = {}) {
    auto task = std::make_unique<fw::Task>();
    task->setLaunchPath(FRAMEWORKS_PROBE);
    task->setCurrentDirectoryPath(std::move(folder));
    // The list leaves out the program's own name: the probe finds the first element in argv[1].
    task->setArguments(std::move(arguments));
    if (task->launch()) return nullptr;
    task->waitUntilExit();
    return task;
}

TEST(Task, ExitStatusIsReportedAfterWaiting) {
    // 255 is the largest status that fits the 8 bits a waiting parent gets.
    for (int status : {0, 1, 3, 255}) {
        const auto finished = runProbe({"exit", std::to_string(status)});
        ASSERT_NE(finished, nullptr);
        const fw::Task& task = *finished;
        EXPECT_FALSE(finished->isRunning());
        EXPECT_EQ(task.terminationReason(), fw::TerminationReason::Exit);
        EXPECT_EQ(task.terminationStatus(), status);
        EXPECT_EQ(task.succeeded(), status == 0);
    }
}

TEST(Task, RunsInTheWorkingFolderWithArgumentsInOrder) {
    TempFolder folder;
    // The child reports its folder from getcwd, which has links resolved, so the expected text
    // must be resolved too in case the temporary folder is reached through one.
    const std::string canonicalFolder = std::filesystem::canonical(folder.path()).string();
    // Spaces, quotes and an empty element arrive as separate, untouched arguments (no shell).
    const auto task = runProbe({"record", "out.txt", "two words", "", "\"quoted\"", "$HOME;ls"}, canonicalFolder);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->succeeded()) << task->terminationStatus();
    // "out.txt" was passed as a relative name, so finding it here already shows that the child ran
    // in the folder.
    EXPECT_EQ(readLines(folder / "out.txt"),
              (std::vector<std::string>{canonicalFolder, "same-session", "two words", "", "\"quoted\"", "$HOME;ls"}));
}

TEST(Task, EnvironmentAdditionsReachTheChildOnTopOfTheInheritedOnes) {
    TempFolder folder;
    setenv("KELMOR_TASK_INHERITED", "inherited", 1);
    const struct { const char* name; const char* expected; } cases[] = {
        {"KELMOR_TASK_ADDED", "added"},
        {"KELMOR_TASK_INHERITED", "replaced"},
        {"KELMOR_TASK_NEVER_SET", "unset"},
    };
    // The probe reports one variable per run, so each case starts a new child with the same two
    // additions. Where a name is in both environments the addition wins: "inherited" arrives as
    // "replaced".
    for (const auto& c : cases) {
        fw::Task task;
        task.setLaunchPath(FRAMEWORKS_PROBE);
        task.setArguments({"environment", folder / c.name, c.name});
        task.setEnvironmentAdditions({{"KELMOR_TASK_ADDED", "added"}, {"KELMOR_TASK_INHERITED", "replaced"}});
        ASSERT_FALSE(task.launch());
        task.waitUntilExit();
        ASSERT_TRUE(task.succeeded());
        EXPECT_EQ(readLines(folder / c.name), std::vector<std::string>{c.expected}) << c.name;
    }
    EXPECT_STREQ(getenv("KELMOR_TASK_INHERITED"), "inherited");  // the parent's own stays
    unsetenv("KELMOR_TASK_INHERITED");
}

TEST(Task, EmptyWorkingFolderKeepsTheParentsFolder) {
    TempFolder folder;
    const auto task = runProbe({"record", folder / "out.txt"});
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->succeeded());
    // The first line of the report is the child's working folder. The report's own path is
    // absolute here, as the child does not run in the temporary folder.
    EXPECT_EQ(readLines(folder / "out.txt").at(0), std::filesystem::current_path().string());
}

TEST(Task, TheChildHoldsOnlyTheStandardDescriptors) {
    TempFolder folder;
    // What a parent typically has open without close-on-exec: a file, a connected socket pair
    // (a queue's wake-up channel), a pipe.
    const int file = ::open(FRAMEWORKS_PROBE, O_RDONLY);
    int pair[2] = {-1, -1};
    int pipeEnds[2] = {-1, -1};
    ASSERT_GE(file, 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const auto task = runProbe({"descriptors", folder / "fds.txt"});
    // Closed only after the child has run, so that all five were open at launch, and before the
    // assertions, which would leave the test early on failure.
    for (int fd : {file, pair[0], pair[1], pipeEnds[0], pipeEnds[1]}) ::close(fd);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->succeeded());
    // The probe skips the descriptor of its own listing, so a further number would be one
    // inherited from the parent.
    EXPECT_EQ(readLines(folder / "fds.txt"), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(Task, TheChildStartsWithSigpipeAtItsDefaultWhenTheParentIgnoresIt) {
    TempFolder folder;
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, unlike one with a handler, so the child sees
    // the default only if the launch resets it.
    sigaction(SIGPIPE, &ignore, &previous);
    const auto task = runProbe({"signals", folder / "signals.txt"});
    // Restored before the assertions, so a failure does not leave later cases ignoring SIGPIPE.
    sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->succeeded());
    EXPECT_EQ(readLines(folder / "signals.txt"), (std::vector<std::string>{"default", "default"}));
}

TEST(Task, ChildKilledBySignalIsNotASuccess) {
    const auto task = runProbe({"killself"});
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->terminationReason(), fw::TerminationReason::UncaughtSignal);
    // The status holds the signal number here, 9 for SIGKILL. Only the reason tells it from a
    // plain exit with 9.
    EXPECT_EQ(task->terminationStatus(), SIGKILL);
    EXPECT_FALSE(task->succeeded());
}

TEST(Task, StartFailuresAreErrorsNotCrashes) {
    TempFolder folder;
    struct Case { std::string path; std::string folder; const char* why; };
    const Case cases[] = {
        {folder / "no-such-program", "", "missing program"},
        {"sh", "", "a bare name is not searched on PATH"},
        {"", "", "empty launch path"},
        {FRAMEWORKS_PROBE, folder / "no-such-folder", "missing working folder"},
        {folder.path().string(), "", "a folder is not a program"},
    };
    for (const auto& c : cases) {
        fw::Task task;
        task.setLaunchPath(c.path);
        task.setCurrentDirectoryPath(c.folder);
        // These arguments would make the probe succeed, so the missing working folder alone must
        // cause that case to fail.
        task.setArguments({"exit", "0"});
        EXPECT_TRUE(task.launch()) << c.why;
        task.waitUntilExit();  // returns at once for a task that never started
        EXPECT_FALSE(task.isRunning()) << c.why;
        EXPECT_FALSE(task.succeeded()) << c.why;
    }
}

TEST(Task, LaunchesOnlyOnce) {
    fw::Task task;
    task.setLaunchPath(FRAMEWORKS_PROBE);
    task.setArguments({"exit", "4"});
    ASSERT_FALSE(task.launch());
    // The refusal must leave the first child's record alone: its status 4 is still reported below.
    EXPECT_EQ(task.launch(), std::errc::operation_not_permitted);
    task.waitUntilExit();
    EXPECT_EQ(task.terminationStatus(), 4);
}

TEST(Task, NotWaitingLeavesTheChildRunningItsCourse) {
    TempFolder folder;
    {
        // The inner block destroys the Task without a wait, perhaps while the child still runs.
        // The folder is declared outside it, so it is still there for the late report.
        fw::Task task;
        task.setLaunchPath(FRAMEWORKS_PROBE);
        task.setArguments({"record", folder / "late.txt"});
        ASSERT_FALSE(task.launch());
    }
    // The probe renames its finished report into place, so the file's presence means the child got
    // through its work.
    EXPECT_TRUE(kelmor_test::waitForFile(folder / "late.txt"));
}

} // namespace
