/*
 * Runs StartLibrary against sample cores copied into a temporary launcher folder. A core that runs
 * leaves a JSON report in the work folder, which the tests compare with the settings and build
 * data; breadcrumbs, events and log lines come from the capturing sink. The failure tests check
 * that the start stops early, with the right record and no report or trace from a core. The last
 * test runs in a process of its own, because it needs a log that was never opened.
 */
#include "application/tasks/StartLibrary.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SampleCoreBundles.h"
#include "application/BuildConfig.h"
#include "plugin/Credits.h"
#include "tests/fixtures/home_environment.h"
#include "tests/fixtures/sample_core/SampleCoreReport.h"
#include "tests/start_library/StartFixture.h"

namespace {

using start_test::endsWith;
using Texts = std::vector<std::string>;

// A missing or broken report is recorded as a failure but doesn't end the test, since a function
// that returns a value can't use the ASSERT macros. The caller's own comparisons then fail too.
Json::Value readReport(const std::string& folder) {
    std::ifstream in(folder + "/" + sample_core::reportFileName);
    Json::Value report;
    std::string errors;
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &report, &errors)) ADD_FAILURE() << errors;
    return report;
}

Json::Value array(const Texts& texts) {
    // Starting from an array value matters for an empty list, which would otherwise be a JSON null
    // and not equal to an empty array.
    Json::Value out(Json::arrayValue);
    for (const std::string& text : texts) out.append(text);
    return out;
}

// argc/argv over the caller's own strings, as a host's main would pass them.
struct Arguments {
    // The pointers lead into the strings of this object's own storage, so the storage must not
    // change after this. They are not rebuilt on copying, so a copy would still point into the
    // original.
    explicit Arguments(Texts texts) : storage(std::move(texts)) {
        for (std::string& text : storage) pointers.push_back(text.data());
        // The closing null follows the convention for argv. The count is taken from the storage,
        // so it doesn't include this entry.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(storage.size()); }
    char** argv() { return pointers.data(); }
    Texts storage;
    std::vector<char*> pointers;
};

class StartLibraryTest : public start_test::StartFixture {};

TEST_F(StartLibraryTest, HandsTheCoreEverythingInOrderAndSharesTheLog) {
    installCore(sample_core::bundles::sample);
    Settings& settings = makeSettings();
    Arguments arguments({"bootstrap", "--workDir", root + "/data"});
    ASSERT_TRUE(StartLibrary(settings, arguments.argc(), arguments.argv()));

    const Json::Value report = readReport(root + "/data");
    // The order is part of the check: the version is asked for first, and RunLauncher comes last,
    // when everything else has been handed over.
    EXPECT_EQ(report["calls"], array({"GetABIVersion", "SetLauncherType", "SetLogger", "SetBootstrapVersionInfo",
                                      "SetBootstrapLicenseInfo", "SetUpdateManifestURL", "RunLauncher"}));
    EXPECT_EQ(report["launcherTypes"], array({"orvalinth"}));
    EXPECT_TRUE(report["logger"].asBool());
    EXPECT_EQ(report["versionInfo"]["version"], BuildConfig.version);
    EXPECT_EQ(report["versionInfo"]["commitHash"], BuildConfig.commitHash);
    EXPECT_EQ(report["versionInfo"]["buildTime"], BuildConfig.buildTime);
    EXPECT_EQ(report["credits"], getSerializedCredits());
    EXPECT_EQ(report["updateManifestURL"], BuildConfig.updateManifestURL);
    EXPECT_EQ(report["gameDataDir"], root + "/data");
    EXPECT_EQ(report["javaExecutable"], java);
    // Without the "--lockDir" option the core gets an empty text; the next test covers the option
    // being given.
    EXPECT_EQ(report["lockDir"], "");
    // The core sees the arguments passed to StartLibrary, program name included, and not the
    // longer list the settings were built from.
    EXPECT_EQ(report["arguments"], array(arguments.storage));

    const std::string core = root + "/launcher/launcher.bundle";
    EXPECT_EQ(crumbTexts("startup").size(), 2u);
    ASSERT_EQ(crumbTexts("shutdown").size(), 1u);
    EXPECT_TRUE(endsWith(crumbTexts("startup").at(0), "] Starting " + core + " with " + java));
    EXPECT_TRUE(endsWith(crumbTexts("startup").at(1), "] Running launcher!"));
    EXPECT_TRUE(endsWith(crumbTexts("shutdown").at(0), "] Launcher ended with 0"));
    // The core's own line went through the shared handle into this process's log, in its place.
    std::vector<std::string> order;
    // Other lines may be logged in between, so only those ending in one of the three marks are
    // collected. The core's line must lie between the two written around its run, which shows that
    // both sides write to one log.
    for (const std::string& line : sink->lines) {
        for (const std::string& mark : {std::string("Running launcher!"), sample_core::logLinePrefix + root + "/data",
                                        std::string("Launcher ended with 0")})
            if (endsWith(line, mark)) order.push_back(mark);
    }
    EXPECT_EQ(order, (Texts{"Running launcher!", sample_core::logLinePrefix + root + "/data", "Launcher ended with 0"}));
}

TEST_F(StartLibraryTest, TheCoresResultIsOnlyLoggedAndTheLockFolderIsPassedWhenGiven) {
    installCore(sample_core::bundles::sample);
    Settings& settings = makeSettings({"--lockDir=" + root + "/locks"});
    // The sample core takes its result from this file in the work folder. The 7 shows up in the
    // shutdown breadcrumb, while StartLibrary still returns true.
    std::ofstream(root + "/data/" + sample_core::resultFileName) << 7;
    EXPECT_TRUE(StartLibrary(settings, 0, nullptr));
    ASSERT_EQ(crumbTexts("shutdown").size(), 1u);
    EXPECT_TRUE(endsWith(crumbTexts("shutdown").at(0), "] Launcher ended with 7"));
    const Json::Value report = readReport(root + "/data");
    EXPECT_EQ(report["lockDir"], root + "/locks");
    // A count of 0 with a null argv reaches the core as an empty list, not as a missing value.
    EXPECT_EQ(report["arguments"], Json::Value(Json::arrayValue));
}

TEST_F(StartLibraryTest, ACoreWithoutTheOptionalEntryPointsStillRuns) {
    installCore(sample_core::bundles::no_optional);
    EXPECT_TRUE(StartLibrary(makeSettings(), 0, nullptr));
    const Json::Value report = readReport(root + "/data");
    // Compared with the full core, SetLogger, SetBootstrapLicenseInfo and SetUpdateManifestURL are
    // gone. SetBootstrapVersionInfo is not optional: a core without it is refused as an ABI
    // mismatch in the next test.
    EXPECT_EQ(report["calls"], array({"GetABIVersion", "SetLauncherType", "SetBootstrapVersionInfo", "RunLauncher"}));
    EXPECT_FALSE(report["logger"].asBool());
}

struct LoadFailure {
    const char* bundle;  // null: no core in the launcher folder
    const char* status;
};

TEST_F(StartLibraryTest, ACoreThatDoesNotLoadIsReportedInOneRecordAndAMessageBox) {
    const LoadFailure cases[] = {
        {nullptr, "LoadErrorNotPresent"},
        {sample_core::bundles::abi2, "LoadErrorABIMismatch"},
        {sample_core::bundles::no_version_info, "LoadErrorABIMismatch"},
    };
    for (const LoadFailure& test : cases) {
        std::filesystem::remove_all(root + "/launcher");
        // The folder is made again even when no core goes in. Without it the start would stop
        // earlier, at the absolute path of the launcher folder, and not with LoadErrorNotPresent.
        std::filesystem::create_directories(root + "/launcher");
        if (test.bundle) installCore(test.bundle);
        // The sink collects for the whole test, so each round clears what the one before left;
        // otherwise the counts below would add up.
        sink->crumbs.clear();
        sink->lines.clear();
        // Each call replaces the fixture's settings object, so a reference from an earlier round
        // must not be used again.
        Settings& settings = makeSettings();
        const std::string text = "Couldn't load launcher core from " + root + "/launcher/launcher.bundle: " + test.status;

        // The message box is expected on the error stream here, as the title on one line and the
        // text on the next.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(StartLibrary(settings, 0, nullptr)) << test.status;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), settings.messageTitle + "\n" + text + "\n");

        // The first breadcrumb announces the start and the second carries the failure. It is a
        // breadcrumb of level error, not an event, as the empty event list below confirms.
        ASSERT_EQ(crumbTexts("startup").size(), 2u) << test.status;
        EXPECT_TRUE(endsWith(crumbTexts("startup").at(1), "] " + text)) << crumbTexts("startup").at(1);
        EXPECT_EQ(sink->crumbs.back().level.get(), "error");
        EXPECT_NE(sink->lines.back().find("Error"), std::string::npos) << sink->lines.back();
        EXPECT_TRUE(endsWith(sink->lines.back(), "] " + text));
        EXPECT_TRUE(sink->events.empty());
        EXPECT_FALSE(std::filesystem::exists(root + "/data/" + sample_core::reportFileName));
    }
}

struct MissingFolder {
    const char* what;
    // Picks the path to remove from the root and the Java path. The lambdas in the table capture
    // nothing, which is what lets them convert to this plain function pointer.
    std::string (*folder)(const std::string& root, const std::string& java);
    const char* text;
};

TEST_F(StartLibraryTest, AFolderWithoutAnAbsoluteFormStopsBeforeAnyBundleIsOpened) {
    const MissingFolder cases[] = {
        {"game data", [](const std::string& r, const std::string&) { return r + "/data"; },
         "Could not determine absolute path for GameDataDirectory!"},
        {"java", [](const std::string&, const std::string& j) { return j; },
         "Could not determine absolute path for the JRE executable!"},
        {"launcher", [](const std::string& r, const std::string&) { return r + "/launcher"; },
         "Could not determine absolute path for the core launcher component!"},
    };
    for (const MissingFolder& test : cases) {
        // Brings back what the previous round removed and empties the launcher folder, so the copy
        // on the next line finds no older bundle in its way.
        prepareFolders();
        installCore(sample_core::bundles::sample);
        Settings& settings = makeSettings();
        // Gives the sample core a place to leave a trace for this round only. The last check takes
        // the absence of that file as the sign that no bundle was opened.
        kelmor_test::ScopedEnv trace(sample_core::traceVariable, (root + "/trace").c_str());
        // Removing the work folder also removes the Java program inside it, yet the expected text
        // names the game data folder, so that folder has to be checked first.
        std::filesystem::remove_all(test.folder(root, java));
        sink->events.clear();
        sink->crumbs.clear();
        sink->lines.clear();

        EXPECT_FALSE(StartLibrary(settings, 0, nullptr)) << test.what;
        ASSERT_EQ(sink->events.size(), 1u) << test.what;
        EXPECT_TRUE(endsWith(sink->events[0], "] " + std::string(test.text))) << sink->events[0];
        ASSERT_FALSE(sink->lines.empty());
        EXPECT_EQ(sink->lines.back(), sink->events[0]);  // the Error line is the event's text
        EXPECT_NE(sink->lines.back().find("Error"), std::string::npos) << sink->lines.back();
        // Not even the "Starting" breadcrumb may appear, since the folders are resolved before it
        // is recorded.
        EXPECT_TRUE(crumbTexts("startup").empty()) << test.what;
        EXPECT_FALSE(std::filesystem::exists(root + "/trace")) << test.what;
    }
}

// One start in a process whose log file was never opened (as with "--launcherui"): 0 when the
// core ran and got no logger.
int startWithoutLog() {
    // The folders are laid out by hand, because the fixture's SetUp would install a log handler.
    // The folder object is local, so it is destroyed on return, before the caller ends the
    // process.
    kelmor_test::TempFolder folder;
    const std::string root = std::filesystem::canonical(folder.path()).string();
    const std::string java = root + "/data/runtime/jre-x64/" + kelmor::platform::getJavaExecutablePath().toUnixyPath();
    std::filesystem::create_directories(std::filesystem::path(java).parent_path());
    std::ofstream(java) << "#!/bin/sh\n";
    std::filesystem::create_directories(root + "/launcher");
    std::filesystem::copy(sample_core::bundles::sample, root + "/launcher/launcher.bundle",
                          std::filesystem::copy_options::recursive);
    std::vector<std::string> args{root + "/bootstrap", "--nativeStartupPath", root, "--workDir=" + root + "/data",
                                  "--launcherComponentDir=" + root + "/launcher", "--tmpDir=" + root + "/tmp"};
    Settings settings(args);
    // Each step that can go wrong has its own result from 2 to 5, so the exit code of the child
    // process tells which one failed.
    if (logging::isOpen()) return 2;
    if (!StartLibrary(settings, 0, nullptr)) return 3;
    const Json::Value report = readReport(root + "/data");
    if (report["logger"].asBool()) return 4;
    // This is the full list of calls without SetLogger: the core offers that entry point, but with
    // no open log it isn't called.
    const Json::Value expected = array({"GetABIVersion", "SetLauncherType", "SetBootstrapVersionInfo",
                                        "SetBootstrapLicenseInfo", "SetUpdateManifestURL", "RunLauncher"});
    return report["calls"] == expected ? 0 : 5;
}

// A fresh process, since any earlier capture in this one counts as an open log.
TEST(StartLibraryWithoutLog, TheCoreGetsNoLogger) {
    // In this style the child runs the test program anew up to this test, so it inherits no
    // handler from tests that ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(startWithoutLog()), testing::ExitedWithCode(0), "");
}

}  // namespace
