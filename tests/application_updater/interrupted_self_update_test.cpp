// The updater executable killed with SIGKILL at every step of the bootstrap's self-update,
// watched from outside as the component kill sweep does. After every kill the bundle must
// still start: its Info.plist names an executable that is there, its updater is there, and an
// executable of the new build means the whole new release is in place. The run that the next
// start makes (the updater again, for the executable the Info.plist names) must then bring the
// bundle to the release exactly.
#include <gtest/gtest.h>

#include <thread>

#include "tests/application_updater/step_watch.h"
#include "tests/fixtures/incompressible_bytes.h"
#include "tests/application_updater/updater_scene.h"

namespace {

using namespace kelmor_test;

const std::string kUpdater = "Contents/Orvalinth Updater.app/Contents/MacOS/nativeUpdater";

std::string infoPlist(const std::string& executable, const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>" +
           executable + "</string>\n\t<key>CFBundleVersion</key>\n\t<string>" + version +
           "</string>\n</dict>\n</plist>\n";
}

// The executable an Info.plist names; empty when it names none.
std::string namedExecutable(const std::string& plist) {
    const std::size_t key = plist.find("<key>CFBundleExecutable</key>");
    const std::size_t open = plist.find("<string>", key);
    const std::size_t close = plist.find("</string>", open);
    if (key == std::string::npos || open == std::string::npos || close == std::string::npos) return "";
    return plist.substr(open + 8, close - open - 8);
}

const Tree kOld = {{"Contents/Info.plist", infoPlist("launcher", "744")},
                   {"Contents/MacOS/launcher", "old build"},
                   {kUpdater, "old updater"},
                   {"Contents/Frameworks/Core.framework/Core", incompressibleBytes(300000, 1)},
                   {"Contents/Resources/strings.txt", "old strings"},
                   {"Contents/Resources/gone.txt", "only in the old build"}};

Tree nextRelease(const std::string& executable) {
    return {{"Contents/Info.plist", infoPlist(executable, "745")},
            {"Contents/MacOS/" + executable, "new build"},
            {kUpdater, "new updater"},
            {"Contents/Frameworks/Core.framework/Core", incompressibleBytes(300000, 2)},
            {"Contents/Resources/strings.txt", "new strings"},
            {"Contents/Resources/added.txt", "only in the new build"}};
}

class InterruptedSelfUpdate : public UpdaterScene {
protected:
    void installOld() {
        std::error_code ignored;
        fs::remove_all(bundle, ignored);
        fs::remove_all(tmp / "VorpelStaging", ignored);
        writeTree(bundle, kOld);
    }

    // The executable that starting the bundle now runs, by its Info.plist.
    fs::path startedExecutable() const {
        return bundle / "Contents" / "MacOS" / namedExecutable(readFile(bundle / "Contents" / "Info.plist"));
    }

    // The updater as that executable starts it, killed at step `killAt` (counting from 1).
    StepRun runUpdater(int killAt) {
        std::vector<std::string> arguments = updaterArguments();
        arguments.front() = NATIVE_UPDATER;
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
            if (arguments[i] == "--nativeExecutable") arguments[i + 1] = startedExecutable().string();
        StepRun run = watch.run(arguments, bundle, logFile(), tmp / "VorpelStaging", killAt);
        // Other programs on the machine may hold every watch for a moment; that is no result.
        for (int attempt = 0; !run.started && attempt < 5; ++attempt) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            run = watch.run(arguments, bundle, logFile(), tmp / "VorpelStaging", killAt);
        }
        return run;
    }

    ::testing::AssertionResult starts(const Tree& next) const {
        const std::string name = namedExecutable(readFile(bundle / "Contents" / "Info.plist"));
        if (name.empty()) return ::testing::AssertionFailure() << "the Info.plist names no executable";
        const fs::path program = startedExecutable();
        if (!fs::is_regular_file(program)) return ::testing::AssertionFailure() << "no executable " << name;
        if (!fs::is_regular_file(bundle / kUpdater)) return ::testing::AssertionFailure() << "no updater";
        if (readFile(program) != "new build") return ::testing::AssertionSuccess();
        for (const auto& [relative, content] : next)
            if (readFile(bundle / relative) != content)
                return ::testing::AssertionFailure() << "the new build starts without the new " << relative;
        return ::testing::AssertionSuccess();
    }

    // Every step of an uninterrupted self-update to `next` in turn.
    void sweep(const Tree& next) {
        publish("launcher-bootstrap", "745", next);
        installOld();
        const StepRun reference = runUpdater(StepWatch::kNever);
        ASSERT_EQ(reference.exitStatus, 0) << reference.output << reference.log;
        ASSERT_TRUE(holdsTree(bundle, next, {}));
        const int steps = static_cast<int>(reference.steps.size());
        ASSERT_GT(steps, 10);
        for (int point = 1; point <= steps; ++point) {
            installOld();
            const StepRun killed = runUpdater(point);
            const std::string where = "killed at step " + std::to_string(point) + " (" + reference.steps[point - 1] + ")";
            EXPECT_TRUE(starts(next)) << where;
            const StepRun rerun = runUpdater(StepWatch::kNever);
            EXPECT_EQ(rerun.exitStatus, 0) << where << " after a run that ended " << killed.exitStatus << "\n"
                                           << rerun.log;
            EXPECT_TRUE(holdsTree(bundle, next, {})) << where;
        }
    }

    fs::path logFile() const { return home / "Library" / "Application Support" / "orvalinth" / "updater_log.txt"; }

    StepWatch watch;
};

TEST_F(InterruptedSelfUpdate, AKillAtAnyStepLeavesABundleThatStartsAndARerunConvergesWhenTheExecutableKeepsItsName) {
    sweep(nextRelease("launcher"));
}

TEST_F(InterruptedSelfUpdate, AKillAtAnyStepLeavesABundleThatStartsAndARerunConvergesWhenTheExecutableIsRenamed) {
    sweep(nextRelease("Orvalinth"));
}

}  // namespace
