// A release manifest whose server never answers, with the real limits: the updater executable
// gives up by itself after the manifest handler's four transfers, each ended by the connection
// limit, and leaves its failure in its log. Slow: four times that limit.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/application_updater/updater_process.h"
#include "tests/application_updater/updater_run.h"
#include "tests/fixtures/unanswered_port.h"

namespace {

using namespace kelmor_test;

using UnansweredManifest = UpdaterRun;

TEST_F(UnansweredManifest, AReleaseManifestWhoseConnectionsAreDroppedEndsTheUpdateByItself) {
    fixtures::UnansweredPort dropped(fixtures::UnansweredPort::Mode::Dropped);
    ASSERT_TRUE(dropped.ok());
    publish("launcher-bootstrap", BuildConfig.version, kBundle);
    publish("launcher-core", "2.0", kCore);
    // The product manifest names a release manifest behind the dropping port.
    const std::string path = releaseManifestPath("launcher-core", "2.0");
    const fs::path product = fs::path(backend->root()) / manifestPath();
    std::string text = readFile(product);
    const std::string served = backend->url(path.substr(1));
    ASSERT_NE(text.find(served), std::string::npos);
    text.replace(text.find(served), served.size(), dropped.url(path));
    writeFile(product, text);

    std::vector<std::string> arguments = updaterArguments();
    arguments.front() = NATIVE_UPDATER;
    const fs::path errors = temp.path() / "stderr.txt";
    const int status = waitForUpdater(
        startUpdater(NATIVE_UPDATER, std::move(arguments), bundle, temp.path() / "stdout.txt", errors));

    EXPECT_EQ(status, 1) << readFile(errors);
    const std::vector<std::string> log =
        readLines((home / "Library" / "Application Support" / "orvalinth" / "updater_log.txt").string());
    EXPECT_EQ(countContaining(log, "] NetQueue: Action timed out: " + dropped.url(path)), 4u);
    EXPECT_EQ(countContaining(log, "] Could not get manifest from vorpel backend."), 1u);
    EXPECT_FALSE(fs::exists(launcherDir() / ".version"));
}

}  // namespace
