// The updater mode from its entry to its result, against the loopback content backend: what it
// updates, what it leaves alone, what the window and the user see, and what it returns.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "tests/application_updater/updater_run.h"
#include "util/SHA1.h"

namespace {

using namespace kelmor_test;
// Publishing the bootstrap at the version this build carries leaves no bootstrap update pending,
// so a test that does it exercises the launcher and the runtime alone.
const std::string kCurrentBootstrap = BuildConfig.version;

// Adds nothing to UpdaterRun and only names the suite. GoogleTest builds a new fixture for each
// test, so recorded calls, reports and folders start afresh.
class UpdaterFlow : public UpdaterRun {};

TEST_F(UpdaterFlow, NothingToUpdateMakesOneRequestNoWindowCallAndReturnsZero) {
    publishAllCurrent();
    EXPECT_EQ(runMain(), 0);
    EXPECT_TRUE(window.calls().empty());
    // Read with the next check: one request in total, and that one for the product manifest, so no
    // release manifest was fetched.
    EXPECT_EQ(backend->requestLog().size(), 1u);
    EXPECT_EQ(manifestRequests(), 1u);
    // The scene's set-up wrote the bundle's executable with this same content, so the check shows
    // that the run left it alone.
    EXPECT_TRUE(holdsTree(bundle, kBundle));
}

TEST_F(UpdaterFlow, LauncherThenRuntimeAreUpdatedAndTheirVersionsWrittenExactly) {
    publish("launcher-bootstrap", kCurrentBootstrap, kBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);
    // Two leftovers that kCore exposes: lib/notes.txt has other content there and must be
    // replaced, while stale.txt is not in it and must be gone, or holdsTree fails.
    writeTree(launcherDir(), {{"lib/notes.txt", "old notes"}, {"stale.txt", "from 1.0"}});
    // Longer than "2.0" on purpose: a write that did not truncate the file would leave "2.0 with a
    // longer text..." and fail the exact comparison below.
    writeFile(launcherDir() / ".version", "1.0 with a longer text than the new one\n");

    EXPECT_EQ(runMain(), 0);

    // holdsTree skips a top-level ".version" by default, which is why the version files are
    // compared separately.
    EXPECT_TRUE(holdsTree(launcherDir(), kCore));
    EXPECT_TRUE(holdsTree(runtimeDir(), kRuntime));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "2.0");
    EXPECT_EQ(readFile(runtimeDir() / ".version"), "8u1");
    EXPECT_TRUE(holdsTree(bundle, kBundle));
    EXPECT_FALSE(fs::exists(tmp / "VorpelStaging"));

    const Calls calls = window.calls();
    // Must stop the test when it fails, since begin() + 4 would run past the end of a shorter
    // list.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4),
              (Calls{"show", "setProgress(0)", "setTitle(Updating Orvalinth launcher...)", "setStatus()"}));
    EXPECT_EQ(window.callsStartingWith("setTitle("),
              (Calls{"setTitle(Updating Orvalinth launcher...)", "setTitle(Updating Java runtime...)"}));
    // One "show" for each of the two tasks; the check that follows relies on it, taking "show" as
    // the end of any indeterminate phase.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "show"), 2);
    expectNoPercentWhileIndeterminate(calls);
    EXPECT_EQ(releaseRequests("launcher-core", "2.0"), 1u);
    EXPECT_EQ(releaseRequests("jre-x64", "8u1"), 1u);
}

TEST_F(UpdaterFlow, AVersionFileThatTheReleaseMadeALinkIsReplacedNotWrittenThrough) {
    publish("launcher-bootstrap", kCurrentBootstrap, kBundle);
    Tree core = kCore;
    core[".version"] = "->t.txt";
    core["t.txt"] = "the release's own text";
    publish("launcher-core", "2.0", core);
    publish("jre-x64", "8u1", kRuntime);
    writeFile(launcherDir() / ".version", "1.0");

    EXPECT_EQ(runMain(), 0);

    EXPECT_EQ(readFile(launcherDir() / "t.txt"), "the release's own text");
    EXPECT_FALSE(fs::is_symlink(launcherDir() / ".version"));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "2.0");
    for (const auto& entry : fs::directory_iterator(launcherDir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(UpdaterFlow, AVersionFileThatCannotTakeItsPlaceIsRecordedAsAFailedClose) {
    publish("launcher-bootstrap", kCurrentBootstrap, kBundle);
    Tree core = kCore;
    core[".version/inside.txt"] = "the release made .version a folder";
    publish("launcher-core", "2.0", core);
    publish("jre-x64", "8u1", kRuntime);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runMain(), 1);
    ::testing::internal::GetCapturedStderr();

    const std::string record = "Error closing: " + (launcherDir() / ".version").string() +
                               ", Error message: " + std::make_error_code(std::errc::is_a_directory).message();
    EXPECT_EQ(countContaining(reports.lines(), record), 1u);
    EXPECT_EQ(readFile(launcherDir() / ".version" / "inside.txt"), "the release made .version a folder");
    for (const auto& entry : fs::directory_iterator(launcherDir()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(UpdaterFlow, AConsoleWindowGetsTheByteCountsAndEndsItsLineBeforeOkAndAfterEachTask) {
    publish("launcher-bootstrap", kCurrentBootstrap, kBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);
    RecordingConsole console;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runWithWindow(console, updaterArguments()), 0);
    ::testing::internal::GetCapturedStdout();

    // Each task: counts only while downloading, cleared before the operations, the line ended
    // where "OK" is written and once the task is over.
    Calls expected;
    // The latest call that was kept. Byte counts never replace it, so many in a row still see the
    // download status, but one arriving after "clearTransferred" fails.
    std::string last;
    for (const std::string& call : console.calls()) {
        if (call.rfind("setTransferred(", 0) == 0) {
            EXPECT_EQ(last, "setStatus(Downloading update files...)") << call;
            continue;
        }
        // Keeps only the calls whose order is fixed here. Titles, percentages and the empty status
        // are dropped, so they cannot disturb the comparison with the expected sequence.
        if (call == "setStatus(Downloading update files...)" || call == "clearTransferred" ||
            call == "setStatus(Updating...)" || call == "endLine" || call == "setStatus(Cleaning up...)" ||
            call == "show") {
            expected.push_back(call);
            last = call;
        }
    }
    // The first "endLine" falls between the operations and the clean-up, the second after the
    // clean-up, when the task is over.
    const Calls oneTask = {"show", "setStatus(Downloading update files...)", "clearTransferred", "setStatus(Updating...)",
                           "endLine", "setStatus(Cleaning up...)", "endLine"};
    Calls twoTasks = oneTask;
    twoTasks.insert(twoTasks.end(), oneTask.begin(), oneTask.end());
    EXPECT_EQ(expected, twoTasks);
    const Calls counts = console.callsStartingWith("setTransferred(");
    ASSERT_FALSE(counts.empty());
    // Cuts out the text between the brackets: the prefix is 15 characters and the closing bracket
    // one more, so "setTransferred(10/40)", 21 long, gives 5 characters from position 15, "10/40".
    const std::string final = counts.back().substr(15, counts.back().size() - 16);
    // Both sides of the slash must match: the last count reported has to reach its total.
    EXPECT_EQ(final.substr(0, final.find('/')), final.substr(final.find('/') + 1)) << final;
}

// The byte counts a console window was given, "setTransferred(r/t)", one list per task (each
// task begins with "show").
std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> countsPerTask(const Calls& calls) {
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> tasks;
    for (const std::string& call : calls) {
        if (call == "show") tasks.emplace_back();
        if (call.rfind("setTransferred(", 0) != 0 || tasks.empty()) continue;
        const std::size_t slash = call.find('/');
        tasks.back().emplace_back(std::stoull(call.substr(15, slash - 15)), std::stoull(call.substr(slash + 1)));
    }
    return tasks;
}

TEST_F(UpdaterFlow, AConsoleWindowShowsThePlannedByteTotalThroughoutWhileTransfersFirstReportNone) {
    publish("launcher-bootstrap", kCurrentBootstrap, kBundle);
    publish("launcher-core", "2.0", kCore, {"--lzma", "never"});
    publish("jre-x64", "8u1", kRuntime, {"--lzma", "never"});
    // The first transfer of each large file sends half its body with no length, so it reports
    // a total of 0 (and fails its check); the second sends it whole with its length.
    const std::string core = "/objects/" + SHA1::from_string(kCore.at("launcher.bundle/Contents/MacOS/launcher"));
    const std::string java = "/objects/" + SHA1::from_string(kRuntime.at("jre.bundle/Contents/Home/bin/java"));
    ASSERT_TRUE(backend->setFault(core, "drop-no-length", "\"count\": 1"));
    ASSERT_TRUE(backend->setFault(java, "drop-no-length", "\"count\": 1"));
    RecordingConsole console;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runWithWindow(console, updaterArguments()), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(requestsFor(core), 2u);
    EXPECT_EQ(requestsFor(java), 2u);

    // The served sizes of each task's downloads: the core's two files (the link has none), the
    // runtime's one.
    const std::uint64_t planned[] = {3000 + 5, 5000};
    const auto tasks = countsPerTask(console.calls());
    ASSERT_EQ(tasks.size(), 2u);
    for (std::size_t task = 0; task < tasks.size(); ++task) {
        ASSERT_FALSE(tasks[task].empty()) << task;
        std::uint64_t received = 0;
        for (const auto& [now, total] : tasks[task]) {
            EXPECT_EQ(total, planned[task]) << task;
            EXPECT_GE(now, received) << task;
            received = now;
        }
        EXPECT_EQ(received, planned[task]) << task;
    }
}

TEST_F(UpdaterFlow, AFailedLauncherShowsItsBoxAndTheRuntimeIsNotTried) {
    publish("launcher-bootstrap", kCurrentBootstrap, kBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);
    writeFile(launcherDir() / ".version", "1.0");
    // Only the release manifest fails. The product manifest still offers 2.0, so the run gets as
    // far as starting the launcher update.
    ASSERT_TRUE(backend->setFault(releaseManifestPath("launcher-core", "2.0"), "404"));

    ::testing::internal::CaptureStderr();
    const int result = runMain();
    const std::string shown = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, 1);
    EXPECT_NE(shown.find("Orvalinth Launcher\nUnable to update the Orvalinth Native Launcher\n"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Runtime Environment"), std::string::npos) << shown;
    EXPECT_EQ(readFile(launcherDir() / ".version"), "1.0");
    EXPECT_FALSE(fs::exists(runtimeDir() / ".version"));
    // The runtime is out of date as well, so zero requests means the run stopped at the launcher's
    // failure.
    EXPECT_EQ(releaseRequests("jre-x64", "8u1"), 0u);
    EXPECT_EQ(window.callsStartingWith("setTitle("), (Calls{"setTitle(Updating Orvalinth launcher...)"}));
    EXPECT_EQ(countContaining(reports.events(), "Updating common component failed!"), 1u);
}

TEST_F(UpdaterFlow, ABootstrapUpdateRewritesTheBundleAndLeavesTheComponentsToTheRelaunch) {
    writeTree(bundle, kBundle);
    publish("launcher-bootstrap", "745", kNewBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);

    EXPECT_EQ(runMain(), 0);

    // The empty list lifts the default exemption, so a ".version" file at the top of the bundle
    // would fail this check too.
    EXPECT_TRUE(holdsTree(bundle, kNewBundle, {}));
    EXPECT_FALSE(fs::exists(launcherDir() / ".version"));
    EXPECT_FALSE(fs::exists(runtimeDir()));
    EXPECT_EQ(releaseRequests("launcher-core", "2.0"), 0u);
    EXPECT_EQ(window.callsStartingWith("setTitle("), (Calls{"setTitle(Updating launcher bootstrap...)"}));
    const Calls calls = window.calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4),
              (Calls{"show", "setProgress(0)", "setTitle(Updating launcher bootstrap...)", "setStatus()"}));
}

TEST_F(UpdaterFlow, UnderRepairTheComponentsFollowTheBootstrapInTheSameRun) {
    publish("launcher-bootstrap", "745", kNewBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);
    writeFile(launcherDir() / ".version", "2.0");  // current, but forced all the same

    EXPECT_EQ(runMain({"--repair"}), 0);

    EXPECT_TRUE(holdsTree(bundle, kNewBundle, {}));
    // This folder held nothing but its version file before the run, so the core's files prove that
    // the update was really carried out.
    EXPECT_TRUE(holdsTree(launcherDir(), kCore));
    EXPECT_TRUE(holdsTree(runtimeDir(), kRuntime));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "2.0");
    EXPECT_EQ(readFile(runtimeDir() / ".version"), "8u1");
    EXPECT_EQ(window.callsStartingWith("setTitle("),
              (Calls{"setTitle(Updating launcher bootstrap...)", "setTitle(Updating Orvalinth launcher...)",
                     "setTitle(Updating Java runtime...)"}));
}

TEST_F(UpdaterFlow, ARelaunchedBootstrapCountsAsCurrentSoTheComponentsAreUpdated) {
    ScopedEnv relaunched(RelaunchMark::kVariable, "1");
    writeTree(bundle, kBundle);
    publish("launcher-bootstrap", "745", kNewBundle);  // a release the bootstrap could not become
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);

    EXPECT_EQ(runMain(), 0);

    EXPECT_TRUE(holdsTree(bundle, kBundle, {}));
    EXPECT_EQ(releaseRequests("launcher-bootstrap", "745"), 0u);
    EXPECT_EQ(readFile(launcherDir() / ".version"), "2.0");
    EXPECT_EQ(readFile(runtimeDir() / ".version"), "8u1");
}

// The relaunched bootstrap passes "--repair" on to its updater; the first instance's updater has
// already done the repair, so current components are not installed again.
TEST_F(UpdaterFlow, UnderTheRelaunchMarkARepairCountsAsANormalUpdate) {
    ScopedEnv relaunched(RelaunchMark::kVariable, "1");
    publish("launcher-bootstrap", BuildConfig.version, kNewBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);
    writeFile(launcherDir() / ".version", "2.0");
    writeFile(runtimeDir() / ".version", "8u0");

    EXPECT_EQ(runMain({"--repair"}), 0);

    EXPECT_EQ(releaseRequests("launcher-bootstrap", BuildConfig.version), 0u);
    EXPECT_EQ(releaseRequests("launcher-core", "2.0"), 0u);
    EXPECT_EQ(readFile(runtimeDir() / ".version"), "8u1");
    EXPECT_EQ(window.callsStartingWith("setTitle("), (Calls{"setTitle(Updating Java runtime...)"}));
}

TEST_F(UpdaterFlow, ABootstrapTargetThatIsNotTheBundleIsRefused) {
    // A wrong startup path whose parent is a folder of the user's.
    const fs::path documents = home / "Documents";
    writeTree(documents, {{"thesis.txt", "years of work"}, {"Contents/readme.txt", "mine"}});
    publish("launcher-bootstrap", "745", kNewBundle);
    publish("launcher-core", "2.0", kCore);

    ::testing::internal::CaptureStderr();
    // Only the startup path is wrong; the other arguments still name the real bundle.
    const int result = runWith(updaterArguments(documents / "Contents", {}));
    const std::string shown = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(holdsTree(documents, {{"thesis.txt", "years of work"}, {"Contents/readme.txt", "mine"}}));
    EXPECT_EQ(releaseRequests("launcher-bootstrap", "745"), 0u);
    EXPECT_NE(shown.find("Unable to update the Orvalinth Native Launcher"), std::string::npos) << shown;
    EXPECT_EQ(countContaining(reports.events(), "Updating bootstrap failed!"), 1u);
    // The folder named is the parent of the startup path, the one an update would have rewritten.
    EXPECT_EQ(countContaining(reports.lines(), "Refusing to update the bootstrap in " + documents.string()), 1u);
}

TEST_F(UpdaterFlow, UnusableFoldersStopTheRunBeforeAnyRequest) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* event;
        const char* box;
    } cases[] = {
        {"missing work folder", updaterArguments({"--workDir=" + (temp.path() / "absent").string()}),
         "Invalid start directory!", "Cannot start Orvalinth in"},
        {"missing application folder", updaterArguments(temp.path() / "nowhere" / "Contents", {}),
         "Could not access application directory.", "Cannot access application directory"},
    };
    // With everything published and current, the folders are the only reason left for a run to
    // fail.
    publishAllCurrent();
    for (const auto& c : cases) {
        // Both cases share one fixture, so without this the second would also count the first
        // one's reports.
        reports.clear();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runWith(c.arguments), 1) << c.what;
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find(c.box), std::string::npos) << c.what << ": " << shown;
        EXPECT_EQ(countContaining(reports.events(), c.event), 1u) << c.what;
        EXPECT_TRUE(backend->requestLog().empty()) << c.what;
        // A run may change the current folder, and TearDown restores it only once, after both
        // cases.
        fs::current_path(startFolder);
    }
}

TEST_F(UpdaterFlow, AnUnknownPlatformDoesNothingAndFails) {
    publishAllCurrent();
    // Passing a platform makes runWith call runUpdaterMode directly instead of commonMain, which
    // takes none.
    EXPECT_EQ(runOn(UpdaterPlatform::Unknown), 1);
    EXPECT_EQ(countContaining(reports.events(), "Unrecognized OS!"), 1u);
    EXPECT_TRUE(backend->requestLog().empty());
    EXPECT_TRUE(window.calls().empty());
}

TEST_F(UpdaterFlow, OnLinuxABootstrapUpdateIsOnlyRecordedAndTheComponentsFollow) {
    writeTree(bundle, kBundle);
    publish("launcher-bootstrap", "745", kNewBundle);
    publish("launcher-core", "2.0", kCore);
    publish("jre-x64", "8u1", kRuntime);

    // The same releases that make the default run stop after the bootstrap; here the pending
    // bootstrap neither fails the run nor holds back the components.
    EXPECT_EQ(runOn(UpdaterPlatform::Linux), 0);

    EXPECT_EQ(countContaining(reports.lines(), "The bootstrap needs updating, but we don't know how to do that."), 1u);
    EXPECT_TRUE(holdsTree(bundle, kBundle, {}));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "2.0");
    EXPECT_EQ(readFile(runtimeDir() / ".version"), "8u1");
}

}  // namespace
