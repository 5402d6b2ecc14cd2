/*
 * Starts a helper program through `File::launchApplication` and judges the call by its result, the
 * file the helper records and the captured log. The cases cover the working folder, passing of
 * arguments, waiting or not, and a failed start. The result tells whether the program started, not
 * how it ended.
 */
#include "application/io/File.h"

#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace stdfs = std::filesystem;
using kelmor_test::LogCapture;
using kelmor::filesystem::path;
using kelmor_test::readLines;
using kelmor_test::TempFolder;

namespace {

File probe() { return File(path::fromUnixyPath(FRAMEWORKS_PROBE)); }

TEST(LaunchApplication, RunsInTheWorkingFolderAndWaits) {
    TempFolder folder;
    const std::string workDir = stdfs::canonical(folder.path()).string();
    LogCapture log;
    File program = probe();
    // The relative `out.txt` must land in the working folder, and "two words" must arrive as one
    // argument, unsplit.
    EXPECT_TRUE(program.launchApplication({"record", "out.txt", "-cp", "launcher.jar", "two words"}, workDir, true));
    // Waited for: the child's answer is there as soon as the call returns.
    EXPECT_EQ(readLines(folder / "out.txt"),
              (std::vector<std::string>{workDir, "same-session", "-cp", "launcher.jar", "two words"}));
    EXPECT_EQ(log.containing("Launch directory " + workDir).size(), 1u);
    EXPECT_EQ(log.containing(std::string("Launch file: ") + FRAMEWORKS_PROBE).size(), 1u);
}

TEST(LaunchApplication, EmptyWorkingFolderKeepsOursAndWritesNoDirectoryLine) {
    TempFolder folder;
    LogCapture log;
    File program = probe();
    EXPECT_TRUE(program.launchApplication({"record", folder / "out.txt"}, "", true));
    // The first recorded line is the child's working folder, here the one inherited from the test.
    EXPECT_EQ(readLines(folder / "out.txt").at(0), stdfs::current_path().string());
    EXPECT_TRUE(log.containing("Launch directory").empty());
}

TEST(LaunchApplication, ExitStatusIsNotExamined) {
    File program = probe();
    EXPECT_TRUE(program.launchApplication({"exit", "9"}, "", true));
    EXPECT_TRUE(program.launchApplication({"killself"}, "", true));
}

TEST(LaunchApplication, WithoutWaitingReturnsWhileTheChildRuns) {
    TempFolder folder;
    File program = probe();
    EXPECT_TRUE(program.launchApplication({"record", folder / "late.txt"}, "", false));
    // The call may return before the child has written anything, so the test must wait for the
    // file.
    EXPECT_TRUE(kelmor_test::waitForFile(folder / "late.txt"));
}

TEST(LaunchApplication, StartFailureIsFalseWithTwoErrorLines) {
    TempFolder folder;
    struct Case { std::string program; std::string workDir; };
    const Case cases[] = {
        {folder / "no-such-program", ""},
        {FRAMEWORKS_PROBE, folder / "no-such-folder"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so the count of two covers that case alone.
        LogCapture log;
        File program(path::fromUnixyPath(c.program));
        EXPECT_FALSE(program.launchApplication({"exit", "0"}, c.workDir, true)) << c.program;
        const auto errors = log.containing("[Error: ");
        // Stops here on a wrong count, because the next lines index both entries.
        ASSERT_EQ(errors.size(), 2u) << c.program;
        EXPECT_NE(errors[0].find("Launch failed"), std::string::npos) << errors[0];
        EXPECT_NE(errors[1].find("No such file or directory"), std::string::npos) << errors[1];
    }
}

} // namespace
