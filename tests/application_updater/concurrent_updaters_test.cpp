// Updaters that run at the same time, as real processes: two started together for one runtime,
// each with a temporary folder of its own, and the log file they share.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <map>
#include <thread>

#include "tests/application_updater/generated_tree.h"
#include "tests/application_updater/updater_process.h"
#include "tests/application_updater/updater_run.h"

namespace {

using namespace kelmor_test;

class ConcurrentUpdaters : public UpdaterRun {
protected:
    // The arguments of an updater whose temporary folder is `temporary`.
    std::vector<std::string> argumentsWith(const fs::path& temporary) const {
        std::vector<std::string> arguments = updaterArguments();
        for (std::string& argument : arguments)
            if (argument.rfind("--tmpDir=", 0) == 0) argument = "--tmpDir=" + temporary.string();
        arguments.front() = NATIVE_UPDATER;
        return arguments;
    }

    pid_t start(const std::string& name) {
        return startUpdater(NATIVE_UPDATER, argumentsWith(temp.path() / ("tmp-" + name)), bundle,
                            temp.path() / (name + ".out"), temp.path() / (name + ".err"));
    }
    int runOnce(const std::string& name) { return waitForUpdater(start(name)); }

    fs::path logFile() const { return home / "Library" / "Application Support" / "orvalinth" / "updater_log.txt"; }
    std::size_t logLinesWith(const std::string& text) const {
        return countContaining(readLines(logFile().string()), text);
    }

    // Waits (boundedly) until the log file holds a line with `text`.
    bool logShows(const std::string& text) const {
        for (int i = 0; i < 200; ++i) {
            if (logLinesWith(text) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    // Everything current but the runtime, installed as generated release A while B is offered.
    void offerNewRuntime() {
        publish("launcher-bootstrap", BuildConfig.version, kBundle);
        publish("launcher-core", "2.0", kCore);
        writeTree(launcherDir(), kCore);
        writeFile(launcherDir() / ".version", "2.0");
        const fs::path source = temp.path() / "releases" / "jre-B";
        writeItems(source, generatedTree(kRuntimeFiles, true));
        ASSERT_TRUE(backend->makeRelease(source.string(), "jre-x64", "B", {"--product", manifestPath()}));
        writeItems(runtimeDir(), generatedTree(kRuntimeFiles, false));
        writeFile(runtimeDir() / ".version", "A");
    }

    static constexpr int kRuntimeFiles = 240;
    static constexpr const char* kStarted = "] Running launcher updater (version ";
};

TEST_F(ConcurrentUpdaters, TwoUpdatersOfOneRuntimeRunOneAfterTheOtherAndBothKeepTheirRecord) {
    offerNewRuntime();
    // The manifest takes a second or two, so both updaters would inspect release A before either
    // changed it.
    const std::string manifest = releaseManifestPath("jre-x64", "B");
    const std::uintmax_t size = fs::file_size(backend->root() + manifest);
    ASSERT_TRUE(backend->setFault(manifest, "slow", "\"rate\": " + std::to_string(size / 2 + 1)));

    const pid_t first = start("first");
    ASSERT_TRUE(logShows(kStarted)) << readFile(temp.path() / "first.err");
    const pid_t second = start("second");
    const int firstStatus = waitForUpdater(first);
    const int secondStatus = waitForUpdater(second);

    EXPECT_EQ(firstStatus, 0) << readFile(temp.path() / "first.err");
    EXPECT_EQ(secondStatus, 0) << readFile(temp.path() / "second.err");
    EXPECT_TRUE(holdsItems(runtimeDir(), generatedTree(kRuntimeFiles, true)));
    EXPECT_EQ(readFile(runtimeDir() / ".version"), "B");
    // One of them found the other at work, waited, and then had nothing to change.
    EXPECT_EQ(logLinesWith("is running; waiting for it to finish."), 1u) << readFile(logFile());
    EXPECT_EQ(logLinesWith(kStarted), 2u) << readFile(logFile());
    EXPECT_EQ(logLinesWith("] Updater finished with 0"), 2u) << readFile(logFile());
    // The one that waited found nothing left to fetch.
    std::map<std::string, int> fetched;
    for (const std::string& line : backend->requestLog()) {
        const std::size_t at = line.find("\"path\": \"/objects/");
        if (at != std::string::npos) ++fetched[line.substr(at, line.find('"', at + 9) - at)];
    }
    EXPECT_FALSE(fetched.empty());
    for (const auto& [object, times] : fetched) EXPECT_EQ(times, 1) << object;
}

TEST_F(ConcurrentUpdaters, TheLogStartsAfreshUnlessAnotherUpdaterIsWritingIt) {
    publishAllCurrent();
    const struct {
        const char* name;
        int lock;  // held by the test for the run; 0: none
        bool kept;
    } cases[] = {
        {"left by an earlier run", 0, false},
        {"held by another updater", LOCK_SH, true},
        // Not an updater's way: waited for a moment, then written to all the same.
        {"held exclusively by another program", LOCK_EX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(logFile(), "a line of another updater\n");
        const int other = ::open(logFile().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        if (c.lock != 0) {
            ASSERT_EQ(::flock(other, c.lock), 0);
        }

        EXPECT_EQ(runOnce("run"), 0) << readFile(temp.path() / "run.err");
        ::close(other);

        const std::string log = readFile(logFile());
        EXPECT_EQ(log.rfind("a line of another updater\n", 0) == 0, c.kept) << log;
        EXPECT_EQ(logLinesWith(kStarted), 1u) << log;
    }
}

TEST_F(ConcurrentUpdaters, RunAfterRunTheLogHoldsOnlyTheLastRun) {
    publishAllCurrent();
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(runOnce("run"), 0) << readFile(temp.path() / "run.err");
        EXPECT_EQ(logLinesWith(kStarted), 1u) << "run " << run;
        EXPECT_EQ(logLinesWith("] Updater finished with 0"), 1u) << "run " << run;
    }
}

}  // namespace
