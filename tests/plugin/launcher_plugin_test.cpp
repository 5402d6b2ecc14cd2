// LauncherPlugin against the sample core's real bundles, loaded through the frameworks layer.
#include "plugin/LauncherPlugin.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <fstream>
#include <string>
#include <vector>

#include "SampleCoreBundles.h"
#include "tests/fixtures/home_environment.h"
#include "tests/fixtures/sample_core/SampleCoreReport.h"
#include "tests/fixtures/temp_folder.h"

namespace {

using kelmor::filesystem::path;
using kelmor_test::readLines;
using kelmor_test::ScopedEnv;
using kelmor_test::TempFolder;
using Lines = std::vector<std::string>;
using Type = LauncherPlugin::LauncherType;
namespace bundles = sample_core::bundles;

// One bundle loaded as one type, with the state the plug-in must be in afterwards.
struct VariantCase {
    const char* bundle;
    Type type;
    LoadStatus status;
    // What GetLauncherType answers after loading: the requested type when it was accepted,
    // otherwise Orvalinth.
    Type accepted;
    Lines trace;  // the entry points the core saw, in order
};

// The trace tells apart two ways to reach the same status. Unified fails with LoadErrorBadType on
// both no_launcher_type and refuses_types, but only the second trace holds SetLauncherType,
// because the first bundle has nothing to call. Orvalinth loads from both.
TEST(SampleCoreVariants, EachLoadsWithItsStatusAndSeesOnlyTheCallsOfLoading) {
    const VariantCase cases[] = {
        {bundles::sample, Type::Orvalinth, LoadStatus::Loaded, Type::Orvalinth, {"GetABIVersion", "SetLauncherType"}},
        {bundles::sample, Type::Pellaric, LoadStatus::Loaded, Type::Pellaric, {"GetABIVersion", "SetLauncherType"}},
        {bundles::sample, Type::Unified, LoadStatus::Loaded, Type::Unified, {"GetABIVersion", "SetLauncherType"}},
        {bundles::abi2, Type::Orvalinth, LoadStatus::LoadErrorABIMismatch, Type::Orvalinth, {"GetABIVersion"}},
        {bundles::no_abi_version, Type::Orvalinth, LoadStatus::LoadErrorABIMismatch, Type::Orvalinth, {}},
        {bundles::no_run_launcher, Type::Orvalinth, LoadStatus::LoadErrorABIMismatch, Type::Orvalinth,
         {"GetABIVersion"}},
        {bundles::no_version_info, Type::Orvalinth, LoadStatus::LoadErrorABIMismatch, Type::Orvalinth,
         {"GetABIVersion"}},
        {bundles::no_launcher_type, Type::Orvalinth, LoadStatus::Loaded, Type::Orvalinth, {"GetABIVersion"}},
        {bundles::no_launcher_type, Type::Pellaric, LoadStatus::LoadErrorBadType, Type::Orvalinth, {"GetABIVersion"}},
        {bundles::no_launcher_type, Type::Unified, LoadStatus::LoadErrorBadType, Type::Orvalinth, {"GetABIVersion"}},
        {bundles::refuses_types, Type::Orvalinth, LoadStatus::Loaded, Type::Orvalinth,
         {"GetABIVersion", "SetLauncherType"}},
        {bundles::refuses_types, Type::Unified, LoadStatus::LoadErrorBadType, Type::Orvalinth,
         {"GetABIVersion", "SetLauncherType"}},
        {bundles::no_optional, Type::Orvalinth, LoadStatus::Loaded, Type::Orvalinth,
         {"GetABIVersion", "SetLauncherType"}},
    };
    for (const VariantCase& test : cases) {
        // A new folder for each row keeps the trace of one bundle out of the next one's.
        TempFolder folder;
        // Has to be set before the plug-in is built, since the constructor already makes the calls
        // that are to be traced.
        ScopedEnv trace(sample_core::traceVariable, (folder / "trace").c_str());
        LauncherPlugin plugin(path::fromUnixyPath(test.bundle), test.type);
        const std::string what = std::string(test.bundle) + " as " + LauncherPlugin::launcherTypeText(test.type);
        EXPECT_EQ(plugin.status(), test.status) << what;
        EXPECT_EQ(plugin.GetLauncherType(), test.accepted) << what;
        // For no_abi_version the expected list is empty: without that entry point the load ends
        // before anything in the core is called.
        EXPECT_EQ(readLines(folder / "trace"), test.trace) << what;
    }
}

TEST(SampleCoreVariants, AFolderWithoutTheBundleIsNotPresent) {
    TempFolder folder;
    LauncherPlugin plugin(path::fromUnixyPath(folder / "launcher.bundle"), Type::Orvalinth);
    EXPECT_EQ(plugin.status(), LoadStatus::LoadErrorNotPresent);
}

// Reads the report the sample core leaves in the game data folder. The parse is checked with
// EXPECT, so a missing or broken report fails the test with the parser's text, while the caller
// still gets a value to go on with.
Json::Value readReport(const std::string& folder) {
    std::ifstream in(folder + "/" + sample_core::reportFileName);
    Json::Value report;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, &errors)) << errors;
    return report;
}

// Each text handed to a wrapper differs from the others, so an argument that ended up in the wrong
// place would show in the report.
TEST(SampleCore, ReportsWhatItReceivedAndReturnsTheCodeItIsGiven) {
    TempFolder folder;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the core runs and takes its result from it.
    std::ofstream(folder / sample_core::resultFileName) << "7\n";
    LauncherPlugin plugin(path::fromUnixyPath(bundles::sample), Type::Orvalinth);
    ASSERT_EQ(plugin.status(), LoadStatus::Loaded);
    plugin.SetBootstrapVersionInfo("744", "0123456789abcdef0123456789abcdef01234567", "2020-05-07T09:36:41Z");
    plugin.SetBootstrapLicenseInfo("{\"libraries\": []}");
    plugin.SetUpdateManifestURL("https://backend.invalid/v1/products/launcher/x/mac-os.json");
    // Arrays and not string literals, because argv holds pointers to writable characters.
    char first[] = "/Apps/Launcher.app/Contents/MacOS/launcher";
    char second[] = "--workDir=/data";
    char* argv[] = {first, second, nullptr};
    EXPECT_EQ(plugin.RunLauncher(folder.path().string(), "/jre/bin/java", "/locks", 2, argv), 7);

    const Json::Value report = readReport(folder.path().string());
    // Two calls from loading, GetABIVersion and SetLauncherType, then the three setters and
    // RunLauncher.
    EXPECT_EQ(report["calls"].size(), 6u);
    EXPECT_EQ(report["versionInfo"]["version"], "744");
    EXPECT_EQ(report["versionInfo"]["commitHash"], "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(report["versionInfo"]["buildTime"], "2020-05-07T09:36:41Z");
    EXPECT_EQ(report["credits"], "{\"libraries\": []}");
    EXPECT_EQ(report["updateManifestURL"], "https://backend.invalid/v1/products/launcher/x/mac-os.json");
    EXPECT_EQ(report["gameDataDir"], folder.path().string());
    EXPECT_EQ(report["javaExecutable"], "/jre/bin/java");
    EXPECT_EQ(report["lockDir"], "/locks");
    EXPECT_EQ(report["arguments"][0], first);
    EXPECT_EQ(report["arguments"][1], second);
    // This test never calls SetLogger, so the core has no logger to report.
    EXPECT_EQ(report["logger"], false);
    EXPECT_EQ(report["result"], 7);
}

TEST(SampleCore, WithoutOptionalEntryPointsTheirCallsReachNothing) {
    TempFolder folder;
    // Here the result comes from the environment and not from a file in the data folder, so both
    // ways of setting it are covered.
    ScopedEnv result(sample_core::resultVariable, "3");
    LauncherPlugin plugin(path::fromUnixyPath(bundles::no_optional), Type::Orvalinth);
    ASSERT_EQ(plugin.status(), LoadStatus::Loaded);
    // These three have no entry point in this bundle and must leave no trace in the report.
    // SetBootstrapVersionInfo is needed for loading at all, so its call does arrive.
    plugin.SetLogger(nullptr);
    plugin.SetBootstrapLicenseInfo("credits");
    plugin.SetUpdateManifestURL("https://backend.invalid/m.json");
    plugin.SetBootstrapVersionInfo("1", "2", "3");
    // Empty texts, no arguments and a null argv are all accepted as long as the count is 0.
    EXPECT_EQ(plugin.RunLauncher(folder.path().string(), "", "", 0, nullptr), 3);

    const Json::Value report = readReport(folder.path().string());
    // Made an array from the start; the comparison then covers the number and the order of the
    // calls.
    Json::Value expectedCalls(Json::arrayValue);
    for (const char* call : {"GetABIVersion", "SetLauncherType", "SetBootstrapVersionInfo", "RunLauncher"})
        expectedCalls.append(call);
    EXPECT_EQ(report["calls"], expectedCalls);
    // Indexing a const Json::Value yields null for a missing member, so this holds whether the
    // report leaves the member out or writes null.
    EXPECT_TRUE(report["credits"].isNull());
    EXPECT_TRUE(report["updateManifestURL"].isNull());
    EXPECT_EQ(report["versionInfo"]["version"], "1");
}

}  // namespace
