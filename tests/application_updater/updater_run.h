// Runs of the updater mode in an UpdaterScene, with a recording window and the reports captured,
// and the releases the tests publish.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "application/UpdaterFlow.h"
#include "application/main.h"
#include "common/src/net/NetInit.h"
#include "common/src/vorpel/Manifests.h"
#include "tests/application_updater/recording_window.h"
#include "tests/application_updater/updater_scene.h"
#include "tests/vorpel/ReportCapture.h"

namespace kelmor_test {

using Calls = std::vector<std::string>;

// The bundle as installed, a newer bootstrap release, a launcher core and a Java runtime.
inline const Tree kBundle = {{"Contents/MacOS/launcher", "bootstrap code"}};
inline const Tree kNewBundle = {{"Contents/MacOS/launcher", "new bootstrap code"},
                                {"Contents/Info.plist", "<plist/>"},
                                {"Contents/Orvalinth Updater.app/Contents/MacOS/nativeUpdater", "updater code"}};
inline const Tree kCore = {{"launcher.bundle/Contents/MacOS/launcher", std::string(3000, 'c')},
                           {"lib/notes.txt", "notes"},
                           {"current", "->lib/notes.txt"}};
inline const Tree kRuntime = {{"jre.bundle/Contents/Home/bin/java", std::string(5000, 'j')}};

inline std::size_t countContaining(const std::vector<std::string>& texts, const std::string& needle) {
    return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
        return text.find(needle) != std::string::npos;
    }));
}

class UpdaterRun : public UpdaterScene {
protected:
    void SetUp() override {
        UpdaterScene::SetUp();
        ASSERT_TRUE(kelmor::net::initialize());
        vorpel::init();
    }

    int runMain(const std::vector<std::string>& own = {}) { return runWith(updaterArguments(own)); }

    // commonMain itself, or the flow of the given platform.
    int runWith(std::vector<std::string> arguments, std::optional<UpdaterPlatform> platform = std::nullopt) {
        args = std::move(arguments);
        kelmor::net::NetQueue queue;
        return platform ? runUpdaterMode(*platform, queue, window, args) : commonMain(queue, &window, args);
    }

    // commonMain with another window.
    int runWithWindow(Window& other, std::vector<std::string> arguments) {
        args = std::move(arguments);
        kelmor::net::NetQueue queue;
        return commonMain(queue, &other, args);
    }

    int runOn(UpdaterPlatform platform, const std::vector<std::string>& own = {}) {
        return runWith(updaterArguments(own), platform);
    }

    // Every component published and installed at the same version.
    void publishAllCurrent() {
        publish("launcher-bootstrap", BuildConfig.version, kBundle);
        publish("launcher-core", "2.0", kCore);
        publish("jre-x64", "8u1", kRuntime);
        writeTree(launcherDir(), kCore);
        writeFile(launcherDir() / ".version", "2.0");
        writeTree(runtimeDir(), kRuntime);
        writeFile(runtimeDir() / ".version", "8u1");
    }

    std::size_t manifestRequests() const { return requestsFor("/" + manifestPath()); }
    std::size_t releaseRequests(const std::string& component, const std::string& version) const {
        return requestsFor(releaseManifestPath(component, version));
    }

    // No percentage may reach the window while it is told the phase has none.
    static void expectNoPercentWhileIndeterminate(const Calls& calls) {
        bool indeterminate = false;
        for (const std::string& call : calls) {
            if (call == "setIndeterminate(true)") indeterminate = true;
            if (call == "setIndeterminate(false)" || call == "show") indeterminate = false;
            if (call.rfind("setProgress(", 0) == 0) {
                EXPECT_FALSE(indeterminate) << call;
            }
        }
    }

    RecordingWindow window;
    std::vector<std::string> args;
    testsupport::ReportCapture reports;
};

}  // namespace kelmor_test
