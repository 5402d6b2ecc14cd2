// LauncherPlugin against in-process stand-ins: the order in which entry points are looked up
// and called, what each failure releases, and the defaults of absent entry points.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "plugin/LauncherPlugin.h"
#include "tests/plugin/fake_loader.h"

namespace {

using kelmor::filesystem::path;
using plugin_test::FakeLoader;
using plugin_test::symbol;
using Events = std::vector<std::string>;
using Type = LauncherPlugin::LauncherType;

// What the stand-in's entry points were asked, and how they answer.
struct Core {
    // Entry points append here when they run, so this is the order of calls. Lookups are not in
    // it; they go to the loader's journal, and a test that needs both orders checks both lists.
    Events calls;
    int abiVersion = 1;
    bool acceptsType = true;
} core;

// The entry points are plain functions without captures, because symbol() casts their addresses to
// void* for the symbol table. They can therefore reach their answers and their record only through
// the global core.
int getAbiVersion() {
    core.calls.push_back("GetABIVersion");
    return core.abiVersion;
}
// Answers a fixed 5, so a test that gets 5 back from the plug-in knows the core's result came
// through. The lock folder stands in brackets so that an empty one still shows, as in "RunLauncher
// /data /java [] 1".
int runLauncher(const char* data, const char* java, const char* lock, int argc, char**) {
    core.calls.push_back(std::string("RunLauncher ") + data + " " + java + " [" + lock + "] " + std::to_string(argc));
    return 5;
}
void setVersionInfo(const char* version, const char* commit, const char* time) {
    core.calls.push_back(std::string("SetBootstrapVersionInfo ") + version + " " + commit + " " + time);
}
void setLicenseInfo(const char* json) { core.calls.push_back(std::string("SetBootstrapLicenseInfo ") + json); }
// Records whether a handle came and not its address, which would differ from run to run.
void setLogger(logging::LogHandle* logger) { core.calls.push_back(logger ? "SetLogger handle" : "SetLogger null"); }
// Writes the request down before answering, so a refused type appears in core.calls just like an
// accepted one.
bool setLauncherType(const char* type) {
    core.calls.push_back(std::string("SetLauncherType ") + type);
    return core.acceptsType;
}
void setManifestUrl(const char* url) { core.calls.push_back(std::string("SetUpdateManifestURL ") + url); }

// The keys must match the names the plug-in asks for letter by letter: FakeLibrary answers null
// for any other name, which looks the same as an absent entry point.
const std::map<std::string, void*> everyEntryPoint{
    {"GetABIVersion", symbol(&getAbiVersion)},
    {"RunLauncher", symbol(&runLauncher)},
    {"SetBootstrapVersionInfo", symbol(&setVersionInfo)},
    {"SetBootstrapLicenseInfo", symbol(&setLicenseInfo)},
    {"SetLogger", symbol(&setLogger)},
    {"SetLauncherType", symbol(&setLauncherType)},
    {"SetUpdateManifestURL", symbol(&setManifestUrl)},
};

// Copies the full table less the named entries. The names are compared exactly, so a misspelt one
// removes nothing and the case would run with a complete core.
std::map<std::string, void*> without(std::set<std::string> absent) {
    std::map<std::string, void*> symbols;
    for (const auto& [name, address] : everyEntryPoint)
        if (!absent.count(name)) symbols.emplace(name, address);
    return symbols;
}

class Binding : public ::testing::Test {
protected:
    // core is global and keeps its content between tests, so each test starts again from interface
    // version 1, types accepted and no calls.
    void SetUp() override { core = Core{}; }
    const path corePath = path::fromUnixyPath("/launcher/launcher.bundle");
};

// Two records are compared in full. The journal proves the lookup order and that nothing is
// released while the plug-in lives; core.calls proves that of the seven entry points found only
// two were run.
TEST_F(Binding, LooksUpEveryEntryPointInTheFixedOrderAndCallsOnlyTheVersionAndTheType) {
    FakeLoader loader("/launcher/launcher.bundle", everyEntryPoint);
    LauncherPlugin plugin(corePath, Type::Pellaric, loader);
    EXPECT_EQ(plugin.status(), LoadStatus::Loaded);
    EXPECT_EQ(plugin.GetLauncherType(), Type::Pellaric);
    EXPECT_EQ(loader.journal->events,
              (Events{"open /launcher/launcher.bundle", "find GetABIVersion", "find RunLauncher",
                      "find SetBootstrapVersionInfo", "find SetBootstrapLicenseInfo", "find SetLogger",
                      "find SetLauncherType", "find SetUpdateManifestURL"}));
    EXPECT_EQ(core.calls, (Events{"GetABIVersion", "SetLauncherType pellaric"}));
}

struct FailureCase {
    const char* what;
    std::set<std::string> absent;
    int abiVersion;
    Type type;
    bool acceptsType;
    LoadStatus status;
    Events lastEvents;  // the journal's end: the failing lookup, and the release when there is one
    // The whole list of calls, not just its end, so a call made after the failure would show up.
    Events calls;
};

// Each row breaks one thing in a complete core. For "interface version 2" every symbol is there,
// the core is asked and answers 2, and the journal must end with "find GetABIVersion", "release":
// no further name is looked up. A refused type ends at "find SetLauncherType" without a release,
// because the library is kept.
TEST_F(Binding, EachFailureSetsItsStatusAndReleasesTheLibraryOnlyWhenTheCoreIsUnusable) {
    const FailureCase cases[] = {
        {"no GetABIVersion", {"GetABIVersion"}, 1, Type::Orvalinth, true, LoadStatus::LoadErrorABIMismatch,
         {"find GetABIVersion", "release"}, {}},
        {"interface version 2", {}, 2, Type::Orvalinth, true, LoadStatus::LoadErrorABIMismatch,
         {"find GetABIVersion", "release"}, {"GetABIVersion"}},
        {"no RunLauncher", {"RunLauncher"}, 1, Type::Orvalinth, true, LoadStatus::LoadErrorABIMismatch,
         {"find RunLauncher", "release"}, {"GetABIVersion"}},
        {"no SetBootstrapVersionInfo", {"SetBootstrapVersionInfo"}, 1, Type::Orvalinth, true,
         LoadStatus::LoadErrorABIMismatch, {"find SetBootstrapVersionInfo", "release"}, {"GetABIVersion"}},
        {"unified refused", {}, 1, Type::Unified, false, LoadStatus::LoadErrorBadType,
         {"find SetLogger", "find SetLauncherType"}, {"GetABIVersion", "SetLauncherType unified"}},
        {"no SetLauncherType, pellaric", {"SetLauncherType"}, 1, Type::Pellaric, true, LoadStatus::LoadErrorBadType,
         {"find SetLogger", "find SetLauncherType"}, {"GetABIVersion"}},
        {"no SetLauncherType, orvalinth", {"SetLauncherType"}, 1, Type::Orvalinth, true, LoadStatus::Loaded,
         {"find SetLauncherType", "find SetUpdateManifestURL"}, {"GetABIVersion"}},
        {"orvalinth refused is still loaded", {}, 1, Type::Orvalinth, false, LoadStatus::Loaded,
         {"find SetLauncherType", "find SetUpdateManifestURL"}, {"GetABIVersion", "SetLauncherType orvalinth"}},
        {"a type outside the three asks nothing", {}, 1, static_cast<Type>(7), true, LoadStatus::Loaded,
         {"find SetLauncherType", "find SetUpdateManifestURL"}, {"GetABIVersion"}},
    };
    for (const FailureCase& test : cases) {
        // SetUp runs once for the whole test and not for each row, so the calls of the row before
        // have to be dropped here.
        core = Core{};
        core.abiVersion = test.abiVersion;
        core.acceptsType = test.acceptsType;
        FakeLoader loader("/launcher/launcher.bundle", without(test.absent));
        {
            // Built in a scope of its own so that its destruction falls before the last check of
            // the row.
            LauncherPlugin plugin(corePath, test.type, loader);
            EXPECT_EQ(plugin.status(), test.status) << test.what;
            // Holds for the rows that ask for Pellaric or Unified too: a type that was not
            // accepted is not reported. The value 7 loads, yet reads back as Orvalinth.
            EXPECT_EQ(plugin.GetLauncherType(), Type::Orvalinth) << test.what;
            const Events& events = loader.journal->events;
            // Stops the test when the journal is too short, since end() minus the count would
            // otherwise point before its beginning.
            ASSERT_GE(events.size(), test.lastEvents.size()) << test.what;
            EXPECT_EQ(Events(events.end() - test.lastEvents.size(), events.end()), test.lastEvents) << test.what;
            EXPECT_EQ(core.calls, test.calls) << test.what;
            // Leaves only what the plug-in's destructor writes for the check after the scope.
            loader.journal->events.clear();
        }
        // A kept library goes with the plug-in; a released one is not released twice.
        const bool kept = test.status == LoadStatus::Loaded || test.status == LoadStatus::LoadErrorBadType;
        EXPECT_EQ(loader.journal->events, kept ? Events{"release"} : Events{}) << test.what;
    }
}

// The loader knows another path, so open writes its event and returns null. That one event must be
// the whole journal, with no lookup and no release.
TEST_F(Binding, AMissingBundleIsNotPresentAndNothingIsLookedUp) {
    FakeLoader loader("/somewhere/else", everyEntryPoint);
    LauncherPlugin plugin(corePath, Type::Orvalinth, loader);
    EXPECT_EQ(plugin.status(), LoadStatus::LoadErrorNotPresent);
    EXPECT_EQ(loader.journal->events, Events{"open /launcher/launcher.bundle"});
    EXPECT_TRUE(core.calls.empty());
}

TEST_F(Binding, WrappersPassTheirTextsAndAbsentOptionalEntryPointsDoNothing) {
    FakeLoader full("/launcher/launcher.bundle", everyEntryPoint);
    FakeLoader minimal("/launcher/launcher.bundle",
                       without({"SetBootstrapLicenseInfo", "SetLogger", "SetUpdateManifestURL"}));
    char program[] = "bootstrap";
    char* argv[] = {program, nullptr};
    for (FakeLoader* loader : {&full, &minimal}) {
        LauncherPlugin plugin(corePath, Type::Orvalinth, *loader);
        ASSERT_EQ(plugin.status(), LoadStatus::Loaded);
        // Loading has already recorded GetABIVersion and SetLauncherType; without this they would
        // head the list compared below.
        core.calls.clear();
        // A null logger is handed on and not swallowed: the full core records "SetLogger null".
        plugin.SetLogger(nullptr);
        plugin.SetBootstrapVersionInfo("744", "abc", "2020-05-07T09:36:41Z");
        plugin.SetBootstrapLicenseInfo("{}");
        plugin.SetUpdateManifestURL("https://example.invalid/m.json");
        // The expected lists contain this call, so the wrapper asks the core again and does not
        // answer from a number kept at load.
        EXPECT_EQ(plugin.GetABIVersion(), 1);
        EXPECT_EQ(plugin.RunLauncher("/data", "/java", "", 1, argv), 5);
        // Six calls are made on both cores. The full one records six texts, the minimal one three,
        // as the calls to its absent entry points vanish without an error.
        const Events expected = loader == &full
            ? Events{"SetLogger null", "SetBootstrapVersionInfo 744 abc 2020-05-07T09:36:41Z",
                     "SetBootstrapLicenseInfo {}", "SetUpdateManifestURL https://example.invalid/m.json",
                     "GetABIVersion", "RunLauncher /data /java [] 1"}
            : Events{"SetBootstrapVersionInfo 744 abc 2020-05-07T09:36:41Z", "GetABIVersion",
                     "RunLauncher /data /java [] 1"};
        EXPECT_EQ(core.calls, expected);
    }
}

}  // namespace
