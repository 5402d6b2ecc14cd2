// The Windows branch of the updater mode, run here through the platform-neutral flow: the
// uninstall and repair requests, and the launcher start after the updates.
#include <gtest/gtest.h>

#include "tests/application_updater/updater_run.h"

namespace {

using namespace kelmor_test;

// The test bodies share one bundle between cases: installEntries refills it and
// onlyForeignEntriesLeft judges what a run has left. MacOS/launcher is expected to stay although
// installEntries never writes it.
class WindowsBranch : public UpdaterRun {
protected:
    // The installation's own entries in the application folder, and one that is not its own.
    void installEntries() {
        const fs::path app = bundle / "Contents";
        writeTree(app, {{"tmp/download.part", "x"},
                        {"game/launcher.jar", "jar"},
                        {"runtime/jre-x64/bin/java", "java"},
                        {"tools/tool.exe", "tool"},
                        {"nativelog.txt", "log"},
                        {"launcherLog.txt", "log"},
                        {"launcher.dll", "dll"},
                        {"keep.txt", "not the launcher's"}});
    }
    ::testing::AssertionResult onlyForeignEntriesLeft() {
        // Returned as a result instead of asserted here, because the table below needs the
        // negative answer too: for a case that must not uninstall, a tree that differs is the
        // pass.
        return holdsTree(bundle / "Contents", {{"MacOS/launcher", "bootstrap code"}, {"keep.txt", "not the launcher's"}});
    }
};

TEST_F(WindowsBranch, OnlyTheExactCleanArgumentUninstalls) {
    const struct {
        std::vector<std::string> own;
        // The second row shows that "--clean" wins when "--repair" is given as well. The third and
        // fourth differ from it only by case or by a longer word, and so fall through to the
        // repair.
        bool uninstalled;
    } cases[] = {
        {{"--clean"}, true},
        {{"--clean", "--repair"}, true},
        {{"--Clean", "--repair"}, false},
        {{"--cleanup", "--repair"}, false},
        {{"--repair"}, false},
    };
    for (const auto& c : cases) {
        // An uninstalling case empties the folder and the counts below are per case, so both the
        // entries and the reports start anew each time.
        installEntries();
        reports.clear();
        EXPECT_EQ(runOn(UpdaterPlatform::Windows, c.own), 0) << c.own.front();
        EXPECT_EQ(onlyForeignEntriesLeft(), c.uninstalled) << c.own.front();
        EXPECT_EQ(countContaining(reports.lines(), "] Uninstalling orvalinth launcher"), c.uninstalled ? 1u : 0u)
            << c.own.front();
        EXPECT_EQ(countContaining(reports.lines(), "] Triggering Windows repair flow"), c.uninstalled ? 0u : 1u)
            << c.own.front();
        // Neither request may reach the backend: both end before any manifest is fetched.
        EXPECT_TRUE(backend->requestLog().empty()) << c.own.front();
        EXPECT_TRUE(window.calls().empty());
        fs::current_path(startFolder);
    }
}

TEST_F(WindowsBranch, ALauncherThatCannotStartFailsWithItsBox) {
    // With everything published as current, the result 1 comes from the launcher start and not
    // from an update.
    publishAllCurrent();
    ::testing::internal::CaptureStderr();
    const int result = runOn(UpdaterPlatform::Windows);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(countContaining(reports.events(), "Start library failed!"), 1u);
    EXPECT_NE(shown.find("Orvalinth Launcher\nUnable to start the Orvalinth Runtime Environment."), std::string::npos)
        << shown;
    EXPECT_EQ(manifestRequests(), 1u);
}

TEST_F(WindowsBranch, AFailedBootstrapUpdateShowsItsBoxWithoutAnEvent) {
    publish("launcher-bootstrap", "745", kNewBundle);
    fs::create_directories(home / "Contents");
    ::testing::internal::CaptureStderr();
    // Refused: the startup folder's parent is not the bundle.
    const int result = runWith(updaterArguments(home / "Contents", {}), UpdaterPlatform::Windows);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_NE(shown.find("Unable to update the Orvalinth Native Launcher"), std::string::npos) << shown;
    // Unlike the failed launcher start above, this failure is shown on standard error only. The
    // line counted next proves that the update had begun before it was refused.
    EXPECT_EQ(countContaining(reports.events(), "Updating bootstrap failed!"), 0u);
    EXPECT_EQ(countContaining(reports.lines(), "] Updating bootstrap..."), 1u);
}

}  // namespace
