// An update of the launcher component from a generated release "A" to "B" by the updater
// executable, which the tests kill at chosen steps and then run again.
#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>

#include "tests/application_updater/generated_tree.h"
#include "tests/application_updater/step_watch.h"
#include "tests/application_updater/updater_run.h"

namespace kelmor_test {

struct KillOutcome {
    StepRun killed;
    int rerunStatus = -1;
    ::testing::AssertionResult holdsB = ::testing::AssertionFailure();
    std::string version;
    bool stagingLeft = true;
    // Right after the kill: every path that both releases hold as a file or a link holds one of
    // the two entries, never nothing.
    ::testing::AssertionResult keptInPlace = ::testing::AssertionFailure();
    bool converged() const { return rerunStatus == 0 && holdsB && version == "B" && !stagingLeft; }
};

class InterruptedUpdate : public UpdaterScene {
protected:
    void SetUp() override {
        UpdaterScene::SetUp();
        if (HasFatalFailure()) return;
        const int files = std::getenv("KELMOR_SWEEP_FILES") ? std::atoi(std::getenv("KELMOR_SWEEP_FILES")) : 300;
        a = generatedTree(files, false);
        b = generatedTree(files, true);
        shapeB(b);
        publish("launcher-bootstrap", BuildConfig.version, kBundle);
        publish("jre-x64", "8u1", kRuntime);
        writeTree(runtimeDir(), kRuntime);
        writeFile(runtimeDir() / ".version", "8u1");
        const fs::path source = temp.path() / "releases" / "launcher-core-B";
        writeItems(source, b);
        ASSERT_TRUE(backend->makeRelease(source.string(), "launcher-core", "B", {"--product", manifestPath()}));
    }

    // A test's own changes to release B before it is published.
    virtual void shapeB(ItemTree&) {}

    // The launcher folder back at release A, with no staging folder.
    void installA() {
        std::error_code ignored;
        fs::remove_all(launcherDir(), ignored);
        fs::remove_all(staging(), ignored);
        writeItems(launcherDir(), a);
        writeFile(launcherDir() / ".version", "A");
    }

    StepRun runUpdater(int killAt) {
        std::vector<std::string> arguments = updaterArguments();
        arguments.front() = NATIVE_UPDATER;
        StepRun run = watch.run(arguments, bundle, logFile(), staging(), killAt);
        // Other programs on the machine may hold every watch for a moment; that is no result.
        for (int attempt = 0; !run.started && attempt < 5; ++attempt) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            run = watch.run(arguments, bundle, logFile(), staging(), killAt);
        }
        return run;
    }

    // From A, killed at step `killAt` (counting from 1), then run again to its end.
    KillOutcome killThenRerun(int killAt) {
        installA();
        KillOutcome outcome;
        outcome.killed = runUpdater(killAt);
        outcome.keptInPlace = oldOrNewInPlace();
        outcome.rerunStatus = runUpdater(StepWatch::kNever).exitStatus;
        outcome.holdsB = holdsItems(launcherDir(), b);
        outcome.version = readFile(launcherDir() / ".version");
        outcome.stagingLeft = fs::exists(staging());
        return outcome;
    }

    ::testing::AssertionResult oldOrNewInPlace() const {
        std::string halfway;  // empty folders and the like, which a kill may leave
        const ItemTree found = readItems(launcherDir(), halfway);
        std::string problems;
        for (const auto& [name, item] : a) {
            if (!b.count(name)) continue;
            const auto it = found.find(name);
            if (it == found.end()) problems += " missing " + name;
            else if (!(it->second == item) && !(it->second == b.at(name))) problems += " neither A nor B " + name;
        }
        if (problems.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << problems.substr(0, 2000);
    }

    fs::path staging() const { return tmp / "VorpelStaging"; }
    fs::path logFile() const { return home / "Library" / "Application Support" / "orvalinth" / "updater_log.txt"; }

    ItemTree a, b;
    StepWatch watch;
};

}  // namespace kelmor_test
