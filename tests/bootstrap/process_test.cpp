// Runs under what a user's machine hands the process: descriptors left open or closed by the
// parent, signals its parent ignored, a standard output nobody reads any more, a relative HOME.
#include <json/value.h>

#include <filesystem>

#include "tests/bootstrap/BootstrapTest.h"

namespace bootstrap_test {
namespace {

class ProcessGiven : public BootstrapTest {
protected:
    void SetUp() override {
        startBackend();
        serve(Offered{});
    }

    // The launcher core outdated; the stand-in updater installs it and succeeds.
    void needCoreUpdate() const {
        installCurrent("core-0");
        sandbox().setUpdaterScript({"write " + sandbox().launcherDir() + "/.version\tcore-1", "exit 0"});
    }

    // The relaunched instance ran the core, which ended the run.
    void expectCoreRanAfterTheUpdate(const RunResult& result) const {
        ASSERT_TRUE(result.allEnded);
        EXPECT_EQ(sandbox().updaterRuns().size(), 1u) << result.err;
        ASSERT_TRUE(sandbox().coreReport().isObject()) << result.err;
        const auto messages = log();
        ASSERT_FALSE(messages.empty()) << result.err;
        EXPECT_EQ(messages.back(), "Launcher ended with 0");
    }
};

TEST_F(ProcessGiven, TheUpdaterAndTheRelaunchedInstanceHoldOnlyTheStandardDescriptors) {
    installCurrent("core-0");
    // The relaunched "bundle" is the stand-in too, so that it records what it was handed as
    // well. By then the first instance has held a connection to the backend and the network
    // queue's sockets.
    sandbox().setUpdaterScript({"replace " + sandbox().updaterPlace() + "\t" + sandbox().executable(), "exit 0"});

    const RunResult result = sandbox().run({});
    ASSERT_TRUE(result.allEnded);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const auto runs = sandbox().updaterRuns();
    ASSERT_EQ(runs.size(), 2u) << result.err;
    EXPECT_EQ(runs[0].cwd, canonical(sandbox().bundle()));  // the updater
    EXPECT_EQ(runs[1].arguments, std::vector<std::string>{});  // the relaunched instance
    for (const UpdaterRun& run : runs) {
        SCOPED_TRACE(run.cwd);
        EXPECT_EQ(run.descriptors, std::vector<std::string>{});
    }
}

TEST_F(ProcessGiven, AStartWithStandardOutputClosedKeepsTheAddressLineOutOfTheLog) {
    installCurrent();
    const RunResult result = sandbox().run({}, {}, {"sh", "-c", "exec \"$0\" \"$@\" >&-"});
    ASSERT_TRUE(result.allEnded);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(sandbox().coreReport().isObject()) << result.err;
    // The address appears in the log only inside the lines that say what was fetched.
    const std::string logText = sandbox().readFile(sandbox().logFile()).value_or("");
    EXPECT_EQ(logText.find("\n" + builtInAddress() + "\n"), std::string::npos) << logText;
    EXPECT_EQ(log().back(), "Launcher ended with 0");
}

TEST_F(ProcessGiven, AParentThatIgnoresSigchldStillSeesTheUpdaterSucceedAndTheRelaunch) {
    needCoreUpdate();
    const RunResult result = sandbox().run({}, {}, {"env", "--ignore-signal=CHLD"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, builtInAddress() + "\n" + builtInAddress() + "\n");
    expectCoreRanAfterTheUpdate(result);
}

TEST_F(ProcessGiven, AStandardOutputWhoseReaderHasGoneStillLeadsToTheCore) {
    needCoreUpdate();
    // The reader takes the first instance's address line and leaves; the relaunched instance
    // then writes its own into a pipe that nobody reads.
    const RunResult result = sandbox().run({}, {}, {"sh", "-c", "\"$0\" \"$@\" | head -n 1"});
    EXPECT_EQ(result.out, builtInAddress() + "\n");
    expectCoreRanAfterTheUpdate(result);
}

TEST_F(ProcessGiven, AfterTheRelaunchTheOldInstancesInfoLinesStayOffTheTerminal) {
    needCoreUpdate();
    const RunResult result = sandbox().run({});
    expectCoreRanAfterTheUpdate(result);
    // The old instance goes on logging while it shuts its queues down, after its log is closed.
    EXPECT_EQ(result.err.find("[Info: "), std::string::npos) << result.err;
}

TEST_F(ProcessGiven, ARelativeHomePutsTheLogAndTheWorkFolderInOnePlace) {
    // Started in the sandbox's folder with HOME "home": the data folder is the sandbox's own,
    // for the first instance, its updater and the relaunched instance, which all run in other
    // folders.
    const struct {
        const char* name;
        BootstrapSandbox::Updater updater;
    } cases[] = {
        {"stand-in updater, then the relaunched instance", BootstrapSandbox::Updater::StandIn},
        {"built updater", BootstrapSandbox::Updater::Built},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox(c.updater);
        serve(Offered{});
        const bool built = c.updater == BootstrapSandbox::Updater::Built;
        if (built && !std::filesystem::exists(sandbox().updaterPlace())) continue;
        needCoreUpdate();
        const std::vector<std::string> inSandbox = {"sh", "-c", "cd \"$0\" && exec \"$@\"", sandbox().root()};

        const RunResult result = sandbox().run({}, {{"HOME", "home"}}, inSandbox, std::chrono::seconds(30));
        ASSERT_TRUE(result.allEnded);
        EXPECT_TRUE(hasMessage(log(), "Running launcher bootstrap (version ", true)) << result.err;
        // Nothing was made where the other instances started.
        EXPECT_FALSE(std::filesystem::exists(sandbox().bundle() + "/home")) << result.err;
        EXPECT_FALSE(std::filesystem::exists(sandbox().bundle() + "/Contents/home")) << result.err;
        if (built) {
            // The release manifest is not served, so this updater fails, after opening its log.
            EXPECT_TRUE(std::filesystem::exists(sandbox().dataFolder() + "/updater_log.txt"));
        } else {
            expectCoreRanAfterTheUpdate(result);
            EXPECT_EQ(sandbox().coreReport()["gameDataDir"].asString(), canonical(sandbox().dataFolder()));
        }
    }
}

}  // namespace
}  // namespace bootstrap_test
