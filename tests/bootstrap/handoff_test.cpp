// Runs that need an update: the hand-off to the updater executable, its outcome, and the
// relaunched instance that then starts the launcher core (or not).
#include <json/value.h>

#include <algorithm>

#include "tests/bootstrap/BootstrapTest.h"

namespace bootstrap_test {
namespace {

// Counts messages that begin with the prefix: rfind with position 0 can match only at the start.
// "We need to update" thus also counts "We need to update - starting the updater."
long count(const std::vector<std::string>& messages, const std::string& prefix) {
    return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
}

class UpdateNeeded : public BootstrapTest {
protected:
    void SetUp() override { startBackend(); }

    // The updater's arguments for this sandbox's bundle, then the process's own.
    std::vector<std::string> expectedUpdaterArguments(const std::vector<std::string>& own) const {
        // The updater is expected to get resolved paths, whereas the core's first argument is the
        // executable path as the sandbox spells it. The two expectations must not share one form.
        const std::string bundle = canonical(sandbox().bundle());
        std::vector<std::string> arguments = {"--nativePath", bundle, "--nativeStartupPath", bundle + "/Contents",
                                              "--nativeExecutable", canonical(sandbox().executable())};
        arguments.insert(arguments.end(), own.begin(), own.end());
        return arguments;
    }

    // How often the product manifest was served so far.
    long manifestFetches() const {
        std::string path(1, '/');
        path.append(builtInManifestPath()).push_back('"');
        const auto requests = backend_->requestLog();
        return std::count_if(requests.begin(), requests.end(),
                             [&path](const std::string& line) { return line.find(path) != std::string::npos; });
    }

    // The two ends a run may reach: the installed (outdated) core starts, or, with no core at
    // all, the failure path.
    struct End {
        const char* name;
        bool coreInstalled;
    };
    static constexpr End kEnds[] = {{"installed core runs", true}, {"no core: the failure path", false}};

    // A fresh sandbox with "core-0" installed (or only its version file) and `offered` served.
    void prepare(const End& end, const Offered& offered) {
        freshSandbox();
        EXPECT_TRUE(backend_->reset());
        serve(offered);
        installCurrent("core-0");
        if (!end.coreInstalled) std::filesystem::remove_all(sandbox().launcherDir() + "/launcher.bundle");
    }

    // The core ran, or the failure path showed its box and removed the version files; once.
    void expectEndShownOnce(const End& end, const RunResult& result) const {
        const std::string box = "Orvalinth Launcher\nCouldn't load launcher core from ";
        const auto first = result.err.find(box);
        EXPECT_EQ(first != std::string::npos, !end.coreInstalled) << result.err;
        EXPECT_EQ(first, result.err.rfind(box)) << "more than one box:\n" << result.err;
        EXPECT_EQ(sandbox().coreReport().isObject(), end.coreInstalled) << result.err;
        EXPECT_EQ(std::filesystem::exists(sandbox().launcherDir() + "/.version"), end.coreInstalled);
        EXPECT_EQ(std::filesystem::exists(sandbox().runtimeDir() + "/.version"), end.coreInstalled);
    }

    // Releases made of real trees in `trees`, for the built updater: the bootstrap at its build
    // number, the sample core named `coreVersion` and a runtime "jre-1".
    bool publishTrees(const std::string& trees, const std::string& coreVersion) const {
        sandbox().installCore(sample_core::bundles::sample, trees + "/core");
        sandbox().writeFile(trees + "/bootstrap/Contents/MacOS/placeholder", "unused");
        sandbox().writeFile(trees + "/runtime/jre.bundle/Contents/Home/bin/java", "#!/bin/sh\n");
        const std::vector<std::string> product = {"--product", builtInManifestPath()};
        return backend_->makeRelease(trees + "/bootstrap", "launcher-bootstrap", BuildConfig.version, product) &&
               backend_->makeRelease(trees + "/core", "launcher-core", coreVersion, product) &&
               backend_->makeRelease(trees + "/runtime", "jre-x64", "jre-1", product);
    }

    std::string updatedVersionFile(const std::string& folder, const std::string& version) const {
        return "write " + folder + "/.version\t" + version;
    }

    // The run ended in the relaunched instance, which ran the core once.
    void expectRelaunchedCoreRun(const RunResult& result, const std::vector<std::string>& own) const {
        // A fatal failure in here leaves this helper only; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(result.allEnded);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, builtInAddress() + "\n" + builtInAddress() + "\n");  // one fetch per instance
        const Json::Value report = sandbox().coreReport();
        ASSERT_TRUE(report.isObject()) << result.err;
        std::vector<std::string> coreArguments = {sandbox().executable()};
        coreArguments.insert(coreArguments.end(), own.begin(), own.end());
        EXPECT_EQ(texts(report["arguments"]), coreArguments);
        // The relaunched instance truncated the log: it holds that instance's run alone.
        const auto messages = log();
        // One start line proves the truncation: had the first instance's log survived, there would
        // be two, together with its update message.
        EXPECT_EQ(count(messages, "Running launcher bootstrap (version "), 1) << result.err;
        EXPECT_EQ(count(messages, "We need to update"), 0);
        EXPECT_EQ(messages.back(), "Launcher ended with 0");
    }
};

TEST_F(UpdateNeeded, TheUpdaterGetsTheBundlePathsAndTheArgumentsThenTheRelaunchedInstanceRunsTheCore) {
    const struct {
        const char* name;
        const char* installedCore;
        const char* installedRuntime;
    } cases[] = {
        {"launcher core outdated", "core-0", "jre-1"},
        {"runtime alone outdated", "core-1", "jre-0"},
        {"both outdated", "core-0", "jre-0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox();
        serve(Offered{});
        installCurrent(c.installedCore, c.installedRuntime);
        // Both version files are written in every case, whichever was outdated. A file left at its
        // old version would make the relaunched instance find the same part outdated and hand over
        // again.
        sandbox().setUpdaterScript({updatedVersionFile(sandbox().launcherDir(), "core-1"),
                                   updatedVersionFile(sandbox().runtimeDir(), "jre-1"), "exit 0"});
        const std::vector<std::string> own = {"--workDir", sandbox().dataFolder(), "-psn_0_1"};

        const RunResult result = sandbox().run(own);
        expectRelaunchedCoreRun(result, own);
        const auto runs = sandbox().updaterRuns();
        // Fatal, because the lines below index the first run.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].cwd, canonical(sandbox().bundle()));
        EXPECT_EQ(runs[0].arguments, expectedUpdaterArguments(own));
        // The mark belongs to updaters started by a relaunched instance; this one was started by
        // the first.
        EXPECT_EQ(runs[0].relaunched, "unset");
        // The log must not be open in the updater: a descriptor that survived the exec would keep
        // the file in the hands of another program while the bootstrap relaunches and truncates
        // it.
        for (const std::string& descriptor : runs[0].descriptors)
            EXPECT_EQ(descriptor.find("launcher_log.txt"), std::string::npos) << "inherited " << descriptor;
    }
}

// Core and runtime are current here, so the offered bootstrap build is the sole reason for the
// hand-off.
TEST_F(UpdateNeeded, ASelfUpdateRelaunchesTheNewBootstrap) {
    serve(Offered{.bootstrap = std::string(KELMOR_NEXT_BUILD_NUMBER)});
    installCurrent();
    // The step's first part is joined from adjacent string literals, so the macro has to expand to
    // a literal. The script puts another built bootstrap at the path from which the relaunch
    // starts.
    sandbox().setUpdaterScript({"replace " KELMOR_NEXT_BOOTSTRAP "\t" + sandbox().executable(), "exit 0"});

    const RunResult result = sandbox().run({});
    expectRelaunchedCoreRun(result, {});
    EXPECT_EQ(sandbox().updaterRuns().size(), 1u);
    // The core reports the version that the bootstrap passed to it, which shows that the new
    // program and not the old one loaded the core.
    EXPECT_EQ(sandbox().coreReport()["versionInfo"]["version"].asString(), KELMOR_NEXT_BUILD_NUMBER);
    EXPECT_EQ(log().front(), "Running launcher bootstrap (version " KELMOR_NEXT_BUILD_NUMBER ")");
}

TEST_F(UpdateNeeded, ARelaunchNeverRepeatsTheUpdateThatStartedIt) {
    const struct {
        const char* name;
        Offered offered;
        std::vector<std::string> own;
    } cases[] = {
        // "--repair" forces every component; the relaunch passes it on, and under the relaunch
        // mark it counts as a normal update.
        {"repair", Offered{}, {"--repair", "--workDir", "WORKDIR"}},
        {"repair spelt otherwise", Offered{}, {"--REPAIRING"}},
        // A bootstrap release that the updater cannot make current (its name is not the build
        // number): the relaunched instance counts the bootstrap as current.
        {"bootstrap release never current", Offered{.bootstrap = std::string("9999")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox();
        serve(c.offered);
        installCurrent();
        sandbox().setUpdaterScript({"exit 0"});
        auto own = c.own;
        std::replace(own.begin(), own.end(), std::string("WORKDIR"), sandbox().dataFolder());

        const RunResult result = sandbox().run(own, {}, {}, std::chrono::seconds(30));
        ASSERT_TRUE(result.allEnded) << "still relaunching after 30 s";
        expectRelaunchedCoreRun(result, own);
        const auto runs = sandbox().updaterRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, expectedUpdaterArguments(own));
    }
}

// The settings take the element after "--workDir" as its value and also as an option of its
// own; the relaunched instance and the core must read the same folder as the first instance.
TEST_F(UpdateNeeded, ARepairThatIsAlsoTheWorkFolderReachesTheRelaunchedInstanceAndTheCoreUnchanged) {
    serve(Offered{});
    const std::string gameData = canonical(sandbox().bundle()) + "/Contents/--repair";
    installIn(gameData);
    sandbox().setUpdaterScript({"exit 0"});
    const std::vector<std::string> own = {"--workDir", "--repair", "-psn_0_1"};

    const RunResult result = sandbox().run(own, {}, {}, std::chrono::seconds(30));
    ASSERT_TRUE(result.allEnded) << "still relaunching after 30 s";
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, builtInAddress() + "\n" + builtInAddress() + "\n");
    const auto runs = sandbox().updaterRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, expectedUpdaterArguments(own));
    const Json::Value report = sandbox().coreReport(gameData);
    ASSERT_TRUE(report.isObject()) << result.err;
    std::vector<std::string> coreArguments = {sandbox().executable()};
    coreArguments.insert(coreArguments.end(), own.begin(), own.end());
    EXPECT_EQ(texts(report["arguments"]), coreArguments);
    EXPECT_EQ(report["gameDataDir"].asString(), gameData);
}

// Whatever keeps a component outdated, the chain ends after two hand-offs: the third instance
// names what is still outdated and starts the installed core, or ends on the failure path when
// there is none, exactly once.
TEST_F(UpdateNeeded, AnUpdaterThatSucceedsWithoutUpdatingEndsTheChainAfterTwoHandOffs) {
    for (const End& end : kEnds) {
        SCOPED_TRACE(end.name);
        prepare(end, Offered{});
        sandbox().setUpdaterScript({"exit 0"});

        const RunResult result = sandbox().run({"--lockDir=/l"}, {}, {}, std::chrono::seconds(30));
        ASSERT_TRUE(result.allEnded) << "still relaunching after 30 s";
        // The first instance's status: its relaunch succeeded. The last one's is not seen.
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const std::string address = builtInAddress() + "\n";
        EXPECT_EQ(result.out, address + address + address);
        EXPECT_EQ(manifestFetches(), 3);
        const auto runs = sandbox().updaterRuns();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].relaunched, "unset");
        EXPECT_EQ(runs[1].relaunched, "1");
        const auto messages = log();
        EXPECT_TRUE(hasMessage(messages,
                               "Still outdated after 2 hand-offs to the updater: launcher-core; going on "
                               "without updating."))
            << result.err;
        EXPECT_EQ(count(messages, "Running launcher bootstrap (version "), 1);
        expectEndShownOnce(end, result);
        if (end.coreInstalled) {
            EXPECT_EQ(messages.back(), "Launcher ended with 0");
            EXPECT_EQ(sandbox().coreReport()["lockDir"].asString(), "/l");
        }
    }
}

// The updater writes the whole name, the bootstrap reads back at most 128 bytes: a release whose
// name is longer is refused where it is chosen, so nothing is handed off for it.
TEST_F(UpdateNeeded, ACoreReleaseNamedLongerThanAVersionFileHoldsIsRefusedAndTheRunEndsAtOnce) {
    const std::string longName(200, 'c');
    for (const End& end : kEnds) {
        SCOPED_TRACE(end.name);
        prepare(end, Offered{.core = longName});
        // What the real updater would do with the release.
        sandbox().setUpdaterScript({updatedVersionFile(sandbox().launcherDir(), longName), "exit 0"});

        const RunResult result = sandbox().run({}, {}, {}, std::chrono::seconds(30));
        ASSERT_TRUE(result.allEnded) << "still relaunching after 30 s";
        EXPECT_EQ(result.exitStatus, end.coreInstalled ? 0 : 1) << result.err;
        EXPECT_EQ(result.out, builtInAddress() + "\n");
        EXPECT_EQ(manifestFetches(), 1);
        EXPECT_TRUE(sandbox().updaterRuns().empty());
        EXPECT_TRUE(hasMessage(log(),
                               "The launcher-core release is refused: its version name is 200 bytes long, "
                               "and a version file gives back at most 128."));
        expectEndShownOnce(end, result);
    }
}

// Both sides decide alike: with the built updater the runtime is installed and the core release
// with the long name is refused by the updater too, so the relaunched instance runs the
// installed core.
TEST_F(UpdateNeeded, TheBuiltUpdaterRefusesTheLongNamedReleaseToo) {
    freshSandbox(BootstrapSandbox::Updater::Built);
    if (!std::filesystem::exists(sandbox().updaterPlace())) GTEST_SKIP() << "the build has no updater";
    installCurrent("core-0", "jre-0");
    const kelmor_test::TempFolder trees;
    ASSERT_TRUE(publishTrees(trees.path().string(), std::string(200, 'c')));

    const RunResult result = sandbox().run({}, {}, {}, std::chrono::seconds(60));
    ASSERT_TRUE(result.allEnded) << "still relaunching after 60 s";
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The bootstrap, its updater, the relaunched bootstrap.
    EXPECT_EQ(manifestFetches(), 3) << ::testing::PrintToString(backend_->requestLog());
    EXPECT_EQ(sandbox().readFile(sandbox().launcherDir() + "/.version").value_or(""), "core-0");
    EXPECT_EQ(sandbox().readFile(sandbox().runtimeDir() + "/.version").value_or(""), "jre-1");
    EXPECT_TRUE(sandbox().coreReport().isObject()) << result.err;
    EXPECT_EQ(log().back(), "Launcher ended with 0");
}

// Three instances and two updaters take part: the first instance swaps the bootstrap, the second
// updates the core, the third runs it. Having been relaunched must therefore not stop an instance
// from updating a part that is still outdated.
TEST_F(UpdateNeeded, AChainOfUpdatesEndsInTheCoreAndTheRelaunchedInstancesUpdaterIsMarked) {
    // The first updater brings the new bootstrap only; the relaunched bootstrap then finds the
    // core outdated and hands over once more, and the instance after that runs the core.
    serve(Offered{.bootstrap = std::string(KELMOR_NEXT_BUILD_NUMBER)});
    installCurrent("core-0");
    // A script with a number is for that updater run; the one without a number is for the runs
    // that have none of their own.
    sandbox().setUpdaterScript(1, {"replace " KELMOR_NEXT_BOOTSTRAP "\t" + sandbox().executable(), "exit 0"});
    sandbox().setUpdaterScript(2, {updatedVersionFile(sandbox().launcherDir(), "core-1"), "exit 0"});
    sandbox().setUpdaterScript({"exit 5"});  // a third hand-off would fail the run

    const RunResult result = sandbox().run({"--lockDir=/l"});
    ASSERT_TRUE(result.allEnded);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // One address for each of the three instances.
    EXPECT_EQ(result.out, builtInAddress() + "\n" + builtInAddress() + "\n" + builtInAddress() + "\n");
    const auto runs = sandbox().updaterRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].relaunched, "unset");
    EXPECT_EQ(runs[1].relaunched, "1");
    // The argument has passed through one relaunch by now and must reach the second updater
    // unchanged.
    EXPECT_EQ(runs[1].arguments, expectedUpdaterArguments({"--lockDir=/l"}));
    const Json::Value report = sandbox().coreReport();
    ASSERT_TRUE(report.isObject()) << result.err;
    EXPECT_EQ(report["versionInfo"]["version"].asString(), KELMOR_NEXT_BUILD_NUMBER);
    EXPECT_EQ(report["lockDir"].asString(), "/l");
}

TEST_F(UpdateNeeded, TheBuiltUpdaterInstallsTheNewCoreWhichTheRelaunchedInstanceRuns) {
    freshSandbox(BootstrapSandbox::Updater::Built);
    if (!std::filesystem::exists(sandbox().updaterPlace())) GTEST_SKIP() << "the build has no updater";
    // The installed core would not even load; the release brings a working one.
    installCurrent("core-1", "jre-1", sample_core::bundles::abi2);
    const kelmor_test::TempFolder trees;
    ASSERT_TRUE(publishTrees(trees.path().string(), "core-2"));

    const RunResult result = sandbox().run({});
    ASSERT_TRUE(result.allEnded);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(sandbox().readFile(sandbox().launcherDir() + "/.version").value_or(""), "core-2");
    const Json::Value report = sandbox().coreReport();
    ASSERT_TRUE(report.isObject()) << result.err;
    EXPECT_EQ(report["versionInfo"]["version"].asString(), BuildConfig.version);
    EXPECT_EQ(log().back(), "Launcher ended with 0");
}

// The cases cover an updater that reports failure, one ended by a signal and one that was never
// started. All of them end in status 1, whatever the updater's own status was.
TEST_F(UpdateNeeded, AFailedUpdaterEndsTheRunWithOneAndNoRelaunch) {
    const struct {
        const char* name;
        BootstrapSandbox::Updater updater;
        std::vector<std::string> script;
        const char* extraLine;  // the log line before the event
    } cases[] = {
        {"exit status 3", BootstrapSandbox::Updater::StandIn, {"exit 3"}, "Updater exited with status 3"},
        {"killed", BootstrapSandbox::Updater::StandIn, {"kill"}, "Updater was ended by signal 9"},
        {"missing", BootstrapSandbox::Updater::Missing, {}, "Could not start the updater "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox(c.updater);
        serve(Offered{});
        installCurrent("core-0");
        sandbox().setUpdaterScript(c.script);

        const RunResult result = sandbox().run({});
        ASSERT_TRUE(result.allEnded);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        EXPECT_EQ(result.out, builtInAddress() + "\n");  // no second instance
        EXPECT_TRUE(sandbox().coreReport().isNull());
        const auto messages = log();
        // Logged before the start is tried, so it is there even when the updater is missing.
        EXPECT_TRUE(hasMessage(messages, "We need to update - starting the updater."));
        // The last argument asks for a match on the beginning only, since the start failure goes
        // on with the path and the reason.
        EXPECT_TRUE(hasMessage(messages, c.extraLine, true)) << result.err;
        // The closing line is checked only for an updater that did start.
        if (c.updater == BootstrapSandbox::Updater::StandIn) {
            EXPECT_EQ(messages.back(), "Updater failed for some reason... exiting with error.");
        }
        EXPECT_FALSE(hasMessage(messages, "Bootstrap is relaunching because of an update."));
        // The version files stay: the installed core is not to blame.
        EXPECT_TRUE(std::filesystem::exists(sandbox().launcherDir() + "/.version"));
    }
}

TEST_F(UpdateNeeded, AnUpdaterThatIsNotExecutableCannotBeStarted) {
    serve(Offered{});
    installCurrent("core-0");
    // The file is present but lacks the execute permission, so this is a start refused by the
    // system and not a missing file.
    std::filesystem::permissions(sandbox().updaterPlace(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const RunResult result = sandbox().run({});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_TRUE(hasMessage(log(), "Could not start the updater " + canonical(sandbox().bundle()) + "/Contents/Orvalinth Updater.app/Contents/MacOS/nativeUpdater: ", true));
    EXPECT_TRUE(sandbox().updaterRuns().empty());
}

TEST_F(UpdateNeeded, ARefusedRelaunchIsAnErrorWithAMessageBoxAndEndsWithOne) {
    serve(Offered{});
    installCurrent("core-0");
    // The "updated" bootstrap is not a program at all.
    const std::string junk = sandbox().dataFolder() + "/junk";
    sandbox().writeFile(junk, "not a program");
    // Without any execute bit exec refuses the file, even for root. The updater still succeeds, so
    // the run gets as far as the relaunch and fails there.
    std::filesystem::permissions(junk, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    sandbox().setUpdaterScript({"replace " + junk + "\t" + sandbox().executable(), "exit 0"});

    const RunResult result = sandbox().run({});
    ASSERT_TRUE(result.allEnded);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("Orvalinth Launcher\nUnable to update the Orvalinth Native Launcher\n"), std::string::npos)
        << result.err;
    // The log file, closed for the relaunch, was reopened for the failure.
    const auto messages = log();
    // These three lines trace the order of events: the updater's success, the announced relaunch,
    // then its refusal.
    EXPECT_TRUE(hasMessage(messages, "Updater succeeded and exited."));
    EXPECT_TRUE(hasMessage(messages, "Bootstrap is relaunching because of an update."));
    EXPECT_TRUE(hasMessage(messages, "Could not relaunch the bootstrap from ", true)) << result.err;
}

}  // namespace
}  // namespace bootstrap_test
