// Runs that end early or without a usable answer: a launcher core that cannot be loaded, a
// content backend that is down or serves junk, and the two reasons the bootstrap cannot start.
#include <json/value.h>

#include "tests/bootstrap/BootstrapTest.h"

namespace bootstrap_test {
namespace {

class CoreNotStarted : public BootstrapTest {
protected:
    void SetUp() override {
        startBackend();
        serve(Offered{});
    }
};

// Each case swaps only the core bundle of an otherwise current install, then follows the failure
// through every place it shows: exit status, message box text on stderr, log and version files.
TEST_F(CoreNotStarted, EachLoadFailureShowsItsStatusRemovesTheVersionFilesAndEndsWithOne) {
    const struct {
        const char* name;
        const char* coreBundle;  // null: no core installed
        const char* status;
    } cases[] = {
        {"no core", nullptr, "LoadErrorNotPresent"},
        {"interface version 2", sample_core::bundles::abi2, "LoadErrorABIMismatch"},
        {"no interface version", sample_core::bundles::no_abi_version, "LoadErrorABIMismatch"},
        {"no RunLauncher", sample_core::bundles::no_run_launcher, "LoadErrorABIMismatch"},
        {"no SetBootstrapVersionInfo", sample_core::bundles::no_version_info, "LoadErrorABIMismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox();
        serve(Offered{});
        installCurrent();
        // The null case needs a launcher folder without a core, and the other cases must not find
        // parts of an earlier bundle under their own, so the bundle goes before the choice is
        // made.
        std::filesystem::remove_all(sandbox().launcherDir() + "/launcher.bundle");
        if (c.coreBundle) sandbox().installCore(c.coreBundle);

        const RunResult result = sandbox().run({});
        ASSERT_TRUE(result.allEnded);
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        // One string serves both the stderr and the log check, so the message box and the log must
        // word the failure alike, with the resolved path.
        const std::string text = "Couldn't load launcher core from " + canonical(sandbox().launcherDir()) +
                                 "/launcher.bundle: " + c.status;
        EXPECT_NE(result.err.find("Orvalinth Launcher\n" + text + "\n"), std::string::npos) << result.err;
        EXPECT_TRUE(hasMessage(log(), text));
        EXPECT_FALSE(std::filesystem::exists(sandbox().launcherDir() + "/.version"));
        EXPECT_FALSE(std::filesystem::exists(sandbox().runtimeDir() + "/.version"));
        EXPECT_TRUE(sandbox().coreReport().isNull());
        // Losing the version files must not trigger an update within the same run: it ends without
        // a hand-off.
        EXPECT_TRUE(sandbox().updaterRuns().empty());
    }
}

// The error text tells two stages apart: no manifest came back, or one came back that could not be
// used. In both, the bootstrap logs the error and goes on to the core as if nothing were outdated.
TEST_F(BootstrapTest, WithoutAUsableManifestTheInstalledCoreStarts) {
    const struct {
        const char* name;
        bool backendUp;
        const char* manifest;
        const char* error;
    } cases[] = {
        {"backend down", false, nullptr, "Could not get manifest from vorpel backend."},
        {"manifest missing", true, nullptr, "Could not get manifest from vorpel backend."},
        {"junk", true, "<html>this is not json</html>", "Launcher manifest was not valid while checking for updates."},
        {"wrong shape", true, R"({"launcher-core": {"version": 3}})",
         "Launcher manifest was not valid while checking for updates."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSandbox();
        // Drops the server of the previous case; without this the backend-down case would depend
        // on its place in the table.
        backend_.reset();
        if (c.backendUp) startBackend();
        if (c.manifest) serveText(c.manifest);
        installCurrent("core-0", "jre-0");  // outdated, but nothing says so

        const RunResult result = sandbox().run({});
        ASSERT_TRUE(result.allEnded);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        // The address is printed even with the backend down: a failed fetch still counts as one
        // attempt.
        EXPECT_EQ(result.out, builtInAddress() + "\n");
        EXPECT_TRUE(hasMessage(log(), c.error)) << result.err;
        EXPECT_TRUE(sandbox().coreReport().isObject());
        EXPECT_TRUE(sandbox().updaterRuns().empty());
    }
}

TEST_F(BootstrapTest, AReadOnlyExecutableCannotStartAndAsksToBeMoved) {
    startBackend();
    serve(Offered{});
    installCurrent();
    // A private mount namespace, so the read-only view of the bundle vanishes with the run.
    const std::string bundle = sandbox().bundle();
    // The third argument is a command put in front of the bootstrap's own. Within sh -c, $0 is the
    // bundle and $1 the "--", which shift drops so that exec gets just the bootstrap command. The
    // bundle is first bound onto itself because a read-only remount needs a mount point to act on.
    const RunResult result = sandbox().run(
        {}, {},
        {"unshare", "--mount", "--propagation", "private", "sh", "-c",
         "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" \"$0\" && shift && exec \"$@\"", bundle,
         "--"});
    ASSERT_TRUE(result.allEnded);
    // A process hands its parent only the low eight bits of its status, so -1 arrives as 255.
    EXPECT_EQ(result.exitStatus, 255) << result.err;  // main's -1
    EXPECT_NE(result.err.find("Orvalinth Launcher\nUnable to start Orvalinth, if you are running from a dmg, please "
                              "drag to Applications and try again\n"),
              std::string::npos)
        << result.err;
    const auto messages = log();
    EXPECT_EQ(messages.back(), "main executable is not writable: " + canonical(sandbox().executable()));
    EXPECT_TRUE(result.out.empty());       // no manifest address: no network activity
    EXPECT_TRUE(backend_->requestLog().empty());
    EXPECT_TRUE(sandbox().coreReport().isNull());
}

TEST_F(BootstrapTest, ANetworkLibraryThatDoesNotStartEndsTheRunWithAMessageBoxOnly) {
    startBackend();
    serve(Offered{});
    installCurrent();
    // The preloaded object comes ahead of the sanitizer runtime, which AddressSanitizer refuses at
    // start unless verify_asan_link_order is 0. Without it a sanitized run would end before
    // reaching the network start.
    const RunResult result = sandbox().run(
        {}, {{"LD_PRELOAD", KELMOR_CURL_INIT_FAILS}, {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1:abort_on_error=1"}});
    ASSERT_TRUE(result.allEnded);
    EXPECT_EQ(result.exitStatus, 255) << result.err;
    EXPECT_NE(result.err.find("Orvalinth Launcher\nUnable to initialize the network library.\n"), std::string::npos)
        << result.err;
    const auto messages = log();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "x64: true");  // the last start-up line: the failure itself is not logged
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(backend_->requestLog().empty());
}

}  // namespace
}  // namespace bootstrap_test
