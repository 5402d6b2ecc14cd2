// Runs that need no update: the bootstrap starts the installed launcher core with every value
// the core is given, and the log file lies in the per-user data folder.
#include <json/value.h>

#include "tests/bootstrap/BootstrapTest.h"

namespace bootstrap_test {
namespace {

// The installed versions "core-1" and "jre-1" equal the defaults of Offered, and the bootstrap is
// offered in its own version, so no component is out of date.
class NoUpdateNeeded : public BootstrapTest {
protected:
    void SetUp() override {
        // The backend comes first: `serve` writes the manifest beneath the backend's root and puts
        // the backend's address into each entry.
        startBackend();
        serve(Offered{});
        installCurrent();
    }
};

TEST_F(NoUpdateNeeded, TheCoreRunsWithTheBootstrapsValuesAndTheLogFileIsWritten) {
    // "two words" checks that an argument with a space arrives in one piece.
    const RunResult result = sandbox().run({"-psn_0_1", "two words"});
    ASSERT_TRUE(result.allEnded);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // `out` gathers the output of every instance, so the exact comparison also shows that the
    // address is printed just once.
    EXPECT_EQ(result.out, builtInAddress() + "\n");
    EXPECT_TRUE(sandbox().updaterRuns().empty());

    const Json::Value report = sandbox().coreReport();
    // A missing or unreadable report is null; stopping here shows the program's error output
    // instead of a row of failed fields.
    ASSERT_TRUE(report.isObject()) << result.err;
    EXPECT_EQ(report["versionInfo"]["version"].asString(), BuildConfig.version);
    EXPECT_EQ(report["versionInfo"]["commitHash"].asString(), BuildConfig.commitHash);
    EXPECT_EQ(report["versionInfo"]["buildTime"].asString(), BuildConfig.buildTime);
    EXPECT_NE(report["credits"].asString().find("\"libraries\""), std::string::npos);
    EXPECT_EQ(report["updateManifestURL"].asString(), builtInAddress());
    // The sandbox path may lead through symbolic links, so it is resolved before it is compared
    // with the reported one.
    EXPECT_EQ(report["gameDataDir"].asString(), canonical(sandbox().dataFolder()));
    EXPECT_EQ(report["javaExecutable"].asString(), canonical(sandbox().runtimeDir()) + "/jre.bundle/Contents/Home/bin/java");
    EXPECT_EQ(report["lockDir"].asString(), "");
    EXPECT_TRUE(report["logger"].asBool());
    EXPECT_EQ(texts(report["launcherTypes"]), std::vector<std::string>{"orvalinth"});
    // The process's own arguments, unchanged: no "--nativeLauncherVersion".
    EXPECT_EQ(texts(report["arguments"]), (std::vector<std::string>{sandbox().executable(), "-psn_0_1", "two words"}));

    const auto messages = log();
    // Needed before front() and back(), which must not be called on an empty list.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), std::string("Running launcher bootstrap (version ") + BuildConfig.version + ")");
    EXPECT_TRUE(hasMessage(messages, "Running launcher!"));
    // The core logs through the bootstrap's logger, into the same file.
    EXPECT_TRUE(hasMessage(messages, "Sample launcher core running in " + canonical(sandbox().dataFolder())));
    EXPECT_EQ(messages.back(), "Launcher ended with 0");
}

TEST_F(NoUpdateNeeded, OptionsChangeWhatTheCoreReceivesButNotWhereTheLogGoes) {
    // Only the exact "--launcherui" turns the log file off, and the core then gets no logger.
    // Another case or an added value leaves both in place. The lock folder may follow "=" or be
    // the next argument.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool logFile;         // the bootstrap writes its log file
        const char* lockDir;  // what the core receives
        bool otherWorkDir;    // the core runs in another game-data folder
    } cases[] = {
        {"lock folder", {"--lockDir=/run/orvalinth-lock"}, true, "/run/orvalinth-lock", false},
        {"lock folder as next argument", {"--lockDir", "/run/other"}, true, "/run/other", false},
        {"launcherui", {"--launcherui"}, false, "", false},
        {"launcherui in another case", {"--LauncherUI"}, true, "", false},
        {"launcherui with a value", {"--launcherui=1"}, true, "", false},
        {"work folder", {"--workDir=WORKDIR"}, true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one sandbox, so an older log would satisfy the existence check below.
        std::filesystem::remove(sandbox().logFile());
        const kelmor_test::TempFolder other;
        const std::string gameData = c.otherWorkDir ? other.path().string() : sandbox().dataFolder();
        std::vector<std::string> arguments = c.arguments;
        // WORKDIR is a mark in the table, as the temporary folder's path is known only once the
        // case runs.
        for (std::string& argument : arguments)
            if (argument == "--workDir=WORKDIR") argument = "--workDir=" + gameData;
        // The other folder needs its own installed core and runtime; otherwise the run would find
        // them missing there.
        if (c.otherWorkDir) installIn(gameData);

        const RunResult result = sandbox().run(arguments);
        ASSERT_TRUE(result.allEnded);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const Json::Value report = sandbox().coreReport(gameData);
        ASSERT_TRUE(report.isObject()) << result.err;
        EXPECT_EQ(report["lockDir"].asString(), c.lockDir);
        EXPECT_EQ(report["gameDataDir"].asString(), canonical(gameData));
        EXPECT_EQ(report["logger"].asBool(), c.logFile);
        EXPECT_EQ(std::filesystem::exists(sandbox().logFile()), c.logFile);
        if (c.otherWorkDir) {
            // The log stays in the per-user data folder even when the core works elsewhere.
            EXPECT_FALSE(std::filesystem::exists(gameData + "/launcher_log.txt"));
        }
        // Keeps the next case from reading this one's report. A report in the other folder goes
        // away with that folder.
        std::filesystem::remove(sandbox().dataFolder() + "/sample_core_report.json");
    }
}

TEST_F(NoUpdateNeeded, AnyResultOfTheCoresRunEndsWithZero) {
    // The sample core takes its result from this file. The 7 appears in the log's last message,
    // while the process still exits with 0.
    sandbox().writeFile(sandbox().dataFolder() + "/sample_core_result.txt", "7");
    const RunResult result = sandbox().run({});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(log().back(), "Launcher ended with 7");
}

TEST_F(NoUpdateNeeded, ARunOnAChannelStillHandsTheCoreTheBuiltInAddress) {
    // The profiles file selects the channel and has to be in the data folder before the run.
    sandbox().writeFile(sandbox().dataFolder() + "/launcher_profiles.json",
                       R"({"clientToken": "00", "settings": {"channel": "beta"}})");
    const RunResult result = sandbox().run({});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // An empty output would also differ from the built-in address, and the next check would then
    // prove nothing.
    ASSERT_FALSE(result.out.empty());
    EXPECT_NE(result.out, builtInAddress() + "\n");  // the channel's address was fetched
    // The channel changes the address that is fetched, not the one handed to the core.
    EXPECT_EQ(sandbox().coreReport()["updateManifestURL"].asString(), builtInAddress());
}

}  // namespace
}  // namespace bootstrap_test
