// The whole update decision against the loopback content backend, served on the port of the
// built-in manifest address: preference files, the printed address, the request, the records
// and the flags, with the backend down, answering 404, and serving a broken manifest.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "application/BuildConfig.h"
#include "application/Settings.h"
#include "application/utils/LauncherConfiguration.h"
#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/vorpel/ChannelAddress.h"
#include "common/src/vorpel/Manifests.h"
#include "tests/application/RecordCapture.h"
#include "tests/application/SettingsFixture.h"
#include "tests/fixtures/content_backend_process.h"

namespace {

namespace fs = std::filesystem;

// Port and path of a plain-http loopback address; nothing for any other address.
struct Served {
    int port = 0;
    std::string path;
};
std::optional<Served> loopbackAddress(const std::string& url) {
    const std::string head = "http://127.0.0.1:";
    if (url.rfind(head, 0) != 0) return std::nullopt;
    const std::size_t slash = url.find('/', head.size());
    const std::string port = url.substr(head.size(), slash == std::string::npos ? slash : slash - head.size());
    // The digit check and the limit of five characters keep `std::stoi` from throwing, either for
    // text that is no number or for one too large for an int.
    if (slash == std::string::npos || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // The path loses its leading slash so that it can be appended to the backend's root;
    // `fs::path` would let an absolute right-hand side replace the root.
    return Served{std::stoi(port), url.substr(slash + 1)};
}

// What an update entry should hold after a release: the version the test chose, with the address
// and hash the backend reported for it.
struct Expected {
    std::string version, url, sha1;
};

class LauncherConfigurationRun : public apptest::SettingsFixture {
protected:
    static void SetUpTestSuite() {
        // The network and manifest libraries are set up once for the suite, before any test builds
        // its queue or a decision.
        ASSERT_TRUE(kelmor::net::initialize());
        vorpel::init();
    }

    void SetUp() override {
        const auto served = loopbackAddress(BuildConfig.updateManifestURL);
        // The launcher asks the address built into it, so a local backend can answer only if that
        // address is on loopback. Skipping in SetUp also keeps the test body from running.
        if (!served) GTEST_SKIP() << "the built-in manifest address is not a loopback http address";
        builtIn = *served;
        // One small file is enough content for every release made by these tests.
        fs::create_directories(folder / "tree");
        std::ofstream(folder / "tree/file") << "content";
    }

    // Each test starts the backend itself instead of SetUp doing it, because one test needs the
    // port to stay unanswered. The port is the one in the built-in address, not a free one picked
    // at random.
    void startBackend() {
        backend = std::make_unique<fixtures::ContentBackendProcess>(KELMOR_FIXTURES_DIR, std::vector<std::string>{},
                                                                    builtIn.port);
        ASSERT_TRUE(backend->running()) << "no backend on port " << builtIn.port;
    }

    // Adds a release to the product manifest at `product` (the built-in one by default).
    Expected release(const std::string& component, const std::string& version, std::string product = {}) {
        // Releases with the same product path gather in one manifest, so a test can offer several
        // components to a single decision.
        if (product.empty()) product = builtIn.path;
        const auto printed = backend->makeRelease(folder / "tree", component, version, {"--product", product});
        EXPECT_TRUE(printed) << component << " " << version;
        Json::Value entry;
        // If the release failed, "{}" is parsed instead: the address and hash come out empty and
        // the failure above is reported without reading an empty optional.
        std::istringstream in(printed.value_or("{}"));
        Json::CharReaderBuilder builder;
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(builder, in, &entry, &errors)) << errors;
        return {version, entry["manifest"]["url"].asString(), entry["manifest"]["sha1"].asString()};
    }

    // Paths are relative to the test's folder, so files meant for the launcher start with "work/",
    // the folder `decide()` passes as the work folder.
    void writeFile(const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(folder / relative).parent_path());
        std::ofstream(folder / relative, std::ios::binary) << text;
    }

    // The settings of the run (work folder inside the test's folder), then the decision; the
    // standard output of the decision is kept in `printed`.
    std::unique_ptr<LauncherConfiguration> decide(std::vector<std::string> options = {},
                                                  const RelaunchMark& mark = RelaunchMark()) {
        options.push_back("--workDir=" + work());
        args = argsWith(options);
        settings = std::make_unique<Settings>(args);
        ::testing::internal::CaptureStdout();
        auto decision = std::make_unique<LauncherConfiguration>(queue, *settings, mark);
        printed = ::testing::internal::GetCapturedStdout();
        return decision;
    }

    std::string work() const { return folder / "work"; }

    static void expectEntry(const std::optional<UpdateEntry>& entry, const Expected& expected) {
        // The assertion leaves this helper before an empty optional would be dereferenced.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->version, expected.version);
        EXPECT_EQ(entry->url, expected.url);
        EXPECT_EQ(entry->sha1, expected.sha1);
    }

    static void expectNothingDecided(const LauncherConfiguration& c) {
        // A failed check has to leave no entry behind as well as no flag, so that nothing can be
        // installed from a half-read manifest.
        EXPECT_FALSE(c.bootstrapEntry || c.launcherCoreEntry || c.launcherJavaEntry || c.javaRuntimeEntry);
        EXPECT_FALSE(c.updateBootstrap || c.updateLauncherCore || c.updateLauncherJava || c.updateJavaRuntime);
        EXPECT_FALSE(c.needsUpdate());
    }

    // "kind level text" of every event and every breadcrumb of category "update", with the
    // line head taken off each text.
    std::vector<std::string> described() const {
        std::vector<std::string> out;
        for (const auto& record : capture.records()) {
            // The category filter applies to breadcrumbs only; events are kept whatever their
            // category.
            if (record.kind == "crumb" && record.category != "update") continue;
            const auto end = record.text.find("] ");
            // An event has an empty level, which is why the expected texts have two spaces after
            // "event". A text without a line head is taken whole.
            out.push_back(record.kind + " " + record.level + " " +
                          (end == std::string::npos ? record.text : record.text.substr(end + 2)));
        }
        return out;
    }

    Served builtIn;
    std::unique_ptr<fixtures::ContentBackendProcess> backend;
    std::vector<std::string> args;
    std::unique_ptr<Settings> settings;
    kelmor::net::NetQueue queue;
    std::string printed;
    // The capture lives as long as the test, so its counts add up over several `decide()` calls.
    apptest::RecordCapture capture;
};

// No backend is started and no preference file exists, so each source fails in turn and the order
// of the records shows the order of the attempts. The address is printed although the download
// fails.
TEST_F(LauncherConfigurationRun, BackendDownDecidesNothingAfterBothFilesFail) {
    const auto decision = decide();
    EXPECT_EQ(printed, std::string(BuildConfig.updateManifestURL) + "\n");
    expectNothingDecided(*decision);
    const std::string profiles = work() + "/launcher_profiles.json";
    const std::string settingsFile = work() + "/launcher_settings.json";
    // The missing profiles file leaves only an informational breadcrumb, while the missing
    // settings file adds a warning with the reason and an event.
    EXPECT_EQ(described(), (std::vector<std::string>{
                               "crumb info Using update preferences at path: " + profiles,
                               "crumb info Failed to read update preferences from " + profiles,
                               "crumb info Using update preferences at path: " + settingsFile,
                               "crumb warning Failed to determine configuration file size: No such file or directory",
                               "event  Failed to read update preferences from " + settingsFile,
                               "event  Could not get manifest from vorpel backend.",
                           }));
    // The event about the preference files is logged as a warning only.
    const auto events = capture.endingWith("Failed to read update preferences from " + settingsFile);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(apptest::lineSeverity(events[0].text), "Warning");
}

TEST_F(LauncherConfigurationRun, NotFoundDecidesNothing) {
    // The backend runs but no release was made, so the manifest's path does not exist there. The
    // message is the same as with no backend at all.
    startBackend();
    const auto decision = decide();
    expectNothingDecided(*decision);
    EXPECT_EQ(capture.endingWith("Could not get manifest from vorpel backend.").size(), 1u);
    // Exactly one request: a failed answer is not tried again.
    ASSERT_EQ(backend->requestLog().size(), 1u);
    EXPECT_NE(backend->requestLog()[0].find(builtIn.path), std::string::npos);
}

TEST_F(LauncherConfigurationRun, BrokenManifestDecidesNothing) {
    startBackend();
    // The manifest is written straight into the backend's root because `release()` would produce a
    // valid one. The download then succeeds and parsing fails on the unclosed array, which has its
    // own message, separate from that of a failed download.
    const fs::path product = fs::path(backend->root()) / builtIn.path;
    fs::create_directories(product.parent_path());
    std::ofstream(product) << "{\"launcher-core\": [";
    const auto decision = decide();
    expectNothingDecided(*decision);
    EXPECT_EQ(capture.endingWith("Launcher manifest was not valid while checking for updates.").size(), 1u);
    EXPECT_TRUE(capture.endingWith("Could not get manifest from vorpel backend.").empty());
}

// A current bootstrap, a current launcher core and a runtime that is not installed yet.
TEST_F(LauncherConfigurationRun, DecidesEachComponentAgainstItsInstalledVersion) {
    startBackend();
    // Each component has its own source for the installed version: the bootstrap uses the built-in
    // version, the launcher core uses "launcher/.version" and the runtime uses
    // "runtime/jre-x64/.version". The last one is absent here, so the log calls it "unknown" and
    // the runtime is due.
    const Expected bootstrap = release("launcher-bootstrap", BuildConfig.version);
    const Expected core = release("launcher-core", "1.0");
    const Expected runtime = release("jre-x64", "8u1");
    // This release is in the manifest too, yet the decision takes no entry for it and leaves its
    // flag off.
    release("launcher-java", "5.0");
    writeFile("work/launcher/.version", "1.0");
    const auto c = decide();
    EXPECT_EQ(printed, std::string(BuildConfig.updateManifestURL) + "\n");
    expectEntry(c->bootstrapEntry, bootstrap);
    expectEntry(c->launcherCoreEntry, core);
    expectEntry(c->javaRuntimeEntry, runtime);
    EXPECT_FALSE(c->launcherJavaEntry);
    EXPECT_FALSE(c->updateBootstrap);
    EXPECT_FALSE(c->updateLauncherCore);
    EXPECT_FALSE(c->updateLauncherJava);
    EXPECT_TRUE(c->updateJavaRuntime);
    // One outdated component is enough for `needsUpdate()`, while the separate questions still
    // tell the launcher from the runtime.
    EXPECT_TRUE(c->needsUpdate());
    EXPECT_FALSE(c->shouldUpdateLauncher());
    EXPECT_TRUE(c->shouldUpdateJavaRuntime());
    EXPECT_EQ(capture.endingWith("We should change jre-x64 from unknown to 8u1").size(), 1u);
    EXPECT_EQ(capture.endingWith("Bootstrap is current").size(), 2u);
    // All components are decided from one download of the manifest.
    EXPECT_EQ(backend->requestLog().size(), 1u);
}

TEST_F(LauncherConfigurationRun, CommandLineBehaviourTurnsIntoTheFlags) {
    startBackend();
    release("launcher-bootstrap", BuildConfig.version);
    release("launcher-core", "2.0");
    release("jre-x64", "8u1");
    // Only the launcher core is outdated, 1.0 against 2.0; the bootstrap and the runtime match
    // their releases.
    writeFile("work/launcher/.version", "1.0");
    writeFile("work/runtime/jre-x64/.version", "8u1");
    struct Case {
        std::vector<std::string> options;
        bool bootstrap, core, runtime;
    };
    // Without options only the outdated core is flagged. "--repair" flags current components as
    // well, "--skipUpdate" flags none, and it wins when both are given.
    const Case cases[] = {
        {{}, false, true, false},
        {{"--repair"}, true, true, true},
        {{"--skipUpdate"}, false, false, false},
        {{"--repair", "--skipUpdate"}, false, false, false},
    };
    for (const Case& c : cases) {
        const auto d = decide(c.options);
        EXPECT_EQ(d->updateBootstrap, c.bootstrap) << ::testing::PrintToString(c.options);
        EXPECT_EQ(d->updateLauncherCore, c.core) << ::testing::PrintToString(c.options);
        EXPECT_EQ(d->updateJavaRuntime, c.runtime) << ::testing::PrintToString(c.options);
        // Skipping turns off the flags, not the lookup: the entries are filled in every case.
        EXPECT_TRUE(d->bootstrapEntry && d->launcherCoreEntry && d->javaRuntimeEntry);
    }
}

// Any channel but exactly "release" has its own manifest, derived from the built-in address.
TEST_F(LauncherConfigurationRun, ChannelOfTheProfilesFileChoosesTheManifest) {
    startBackend();
    // "Release" differs from the default channel only in its capital letter, which shows that the
    // comparison minds case.
    for (const std::string channel : {"beta", "Release"}) {
        const std::string address =
            vorpel::getManifestUrlForChannel("launcher", BuildConfig.updateManifestURL, channel);
        const auto served = loopbackAddress(address);
        ASSERT_TRUE(served) << address;
        // The release goes into the channel's own manifest, and its version, such as "beta-1",
        // later proves which manifest was read.
        release("launcher-core", channel + "-1", served->path);
        writeFile("work/launcher_profiles.json", R"({"clientToken":"0a","settings":{"channel":")" + channel + "\"}}");
        // The profiles file already names a channel, so the second file must not be opened. Its
        // broken content would leave a parse failure, and the loop below rejects a log line that
        // even mentions its name.
        writeFile("work/launcher_settings.json", "not even JSON");
        const auto c = decide();
        EXPECT_EQ(printed, address + "\n");
        ASSERT_TRUE(c->launcherCoreEntry) << channel;
        EXPECT_EQ(c->launcherCoreEntry->version, channel + "-1");
        for (const auto& line : capture.lines())
            EXPECT_EQ(line.find("launcher_settings.json"), std::string::npos) << "read the second file: " << line;
    }
}

// The profiles file names no channel: its identity stays, the settings file sets the strategy.
TEST_F(LauncherConfigurationRun, SettingsFileAddsToWhatTheProfilesFileGave) {
    startBackend();
    release("launcher-core", "1.0");
    // The token "05" gives client ID 5. Without a channel the file still counts as failed, so the
    // settings file is read next.
    writeFile("work/launcher_profiles.json", R"({"clientToken":"05"})");
    writeFile("work/launcher_settings.json", R"({"updateStrategy":"snapshots","channel":"release"})");
    const auto c = decide();
    EXPECT_EQ(printed, std::string(BuildConfig.updateManifestURL) + "\n");
    // The 5 comes from the first file and survives the second, which names no device; strategy 1
    // comes from "snapshots" in the second.
    EXPECT_EQ(capture.endingWith("Deciding on update with strategy 1 and clientID 5").size(), 1u);
    EXPECT_EQ(capture.endingWith("Failed to read update preferences from " + work() + "/launcher_profiles.json").size(),
              1u);
    EXPECT_TRUE(
        capture.endingWith("Failed to read update preferences from " + work() + "/launcher_settings.json").empty());
}

TEST_F(LauncherConfigurationRun, RelaunchedInstanceTreatsTheBootstrapAsCurrent) {
    startBackend();
    const Expected newer = release("launcher-bootstrap", std::string(BuildConfig.version) + "1");
    const auto first = decide();
    EXPECT_TRUE(first->updateBootstrap);
    EXPECT_TRUE(capture.endingWith("after the relaunch; the running bootstrap is treated as current.").empty());

    const auto relaunched = decide({}, RelaunchMark::fromText("1"));
    EXPECT_FALSE(relaunched->updateBootstrap);
    EXPECT_FALSE(relaunched->shouldUpdateBootstrap());
    expectEntry(relaunched->bootstrapEntry, newer);
    const auto events = capture.endingWith(
        "launcher-bootstrap still differs from its release after the relaunch; the running bootstrap is treated as "
        "current.");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "event");
}

// Under the mark the updater has already repaired: "--repair" counts as a normal update, so
// current components are left alone; the first instance forces them.
TEST_F(LauncherConfigurationRun, AfterARelaunchAForcedUpdateCountsAsANormalOne) {
    startBackend();
    release("launcher-bootstrap", BuildConfig.version);
    release("launcher-core", "1.0");
    release("jre-x64", "8u1");
    writeFile("work/launcher/.version", "1.0");
    writeFile("work/runtime/jre-x64/.version", "8u1");
    const std::string doneText = "The repair was done before the relaunch; forced updates count as normal ones.";

    const auto first = decide({"--repair"});
    EXPECT_TRUE(first->updateBootstrap && first->updateLauncherCore && first->updateJavaRuntime);
    EXPECT_TRUE(capture.endingWith(doneText).empty());

    std::size_t done = 0, current = capture.endingWith("Bootstrap is current").size();
    for (const char* value : {"1", "2", "junk"}) {
        const auto relaunched = decide({"--repair"}, RelaunchMark::fromText(value));
        EXPECT_FALSE(relaunched->needsUpdate()) << value;
        EXPECT_EQ(capture.endingWith(doneText).size(), done += 1) << value;
        EXPECT_EQ(capture.endingWith("Bootstrap is current").size(), current += 3) << value;
    }
}

// Past the bound whatever is still outdated stays so, named in one event; the entries stay known.
TEST_F(LauncherConfigurationRun, PastTheBoundWhatIsStillOutdatedIsNamedAndNothingIsUpdated) {
    startBackend();
    release("launcher-bootstrap", BuildConfig.version);
    const Expected core = release("launcher-core", "2.0");
    release("jre-x64", "8u2");
    writeFile("work/launcher/.version", "1.0");
    writeFile("work/runtime/jre-x64/.version", "8u1");
    const std::string named =
        "Still outdated after 2 hand-offs to the updater: launcher-core, jre-x64; going on without updating.";

    const struct {
        const char* value;
        bool updates;
        bool malformed;
    } cases[] = {
        {nullptr, true, false}, {"1", true, false}, {"2", false, false}, {"7", false, false}, {"one", false, true}};
    const std::string malformedText = "The relaunch mark KELMOR_RELAUNCHED holds no hand-off count; it counts as 2.";
    std::size_t events = 0, malformed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const auto decision = decide({}, RelaunchMark::fromText(c.value));
        EXPECT_EQ(decision->needsUpdate(), c.updates);
        EXPECT_EQ(decision->updateLauncherCore, c.updates);
        EXPECT_EQ(decision->updateJavaRuntime, c.updates);
        expectEntry(decision->launcherCoreEntry, core);
        const auto found = capture.endingWith(named);
        ASSERT_EQ(found.size(), events += c.updates ? 0 : 1);
        if (!found.empty()) {
            EXPECT_EQ(found.back().kind, "event");
        }
        EXPECT_EQ(capture.endingWith(malformedText).size(), malformed += c.malformed ? 1 : 0);
    }
}

// The updater writes the whole name; reading back at most 128 bytes, a longer one would never
// match, so the release is refused before anything is installed.
TEST_F(LauncherConfigurationRun, AComponentReleaseWithANameLongerThanAVersionFileHoldsIsRefused) {
    startBackend();
    release("launcher-bootstrap", BuildConfig.version);
    release("launcher-core", std::string(200, 'c'));
    release("jre-x64", "8u1");
    writeFile("work/launcher/.version", "1.0");
    writeFile("work/runtime/jre-x64/.version", "8u1");

    const auto decision = decide();
    EXPECT_FALSE(decision->launcherCoreEntry);
    EXPECT_FALSE(decision->needsUpdate());
    const auto events = capture.endingWith(
        "The launcher-core release is refused: its version name is 200 bytes long, and a version file gives back at "
        "most 128.");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "event");
}

TEST_F(LauncherConfigurationRun, InvalidateVersionsRemovesBothVersionFiles) {
    writeFile("work/launcher/.version", "1.0");
    writeFile("work/runtime/jre-x64/.version", "8u1");
    // No backend runs, so nothing is decided, yet the version files can still be removed: this
    // depends on the folders and not on a manifest.
    const auto c = decide();
    c->invalidateVersions();
    EXPECT_FALSE(fs::exists(folder / "work/launcher/.version"));
    EXPECT_FALSE(fs::exists(folder / "work/runtime/jre-x64/.version"));
    // Only the version file goes and the installed runtime stays in place. Without that file the
    // installed version reads as unknown, so the next decision sees the component as due.
    EXPECT_TRUE(fs::is_directory(folder / "work/runtime/jre-x64"));
}

}  // namespace
