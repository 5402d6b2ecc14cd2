// The updater executable on a disk that fills up: the staging folder, or the component folder,
// on a small tmpfs. The update must fail naming the full disk in its log, leave every installed
// file either as it was or as the release has it (never half written, no temporary file), and
// converge when run again with space.
#include <gtest/gtest.h>

#include "tests/application_updater/interrupted_update.h"
#include "tests/application_updater/private_mounts.h"

namespace {

using namespace kelmor_test;

class FullDisk : public InterruptedUpdate {
protected:
    void SetUp() override {
        ASSERT_TRUE(enterPrivateMounts()) << "needs root for a mount namespace";
        InterruptedUpdate::SetUp();
    }

    void TearDown() override {
        for (const fs::path& folder : mounted) ::umount2(folder.c_str(), MNT_DETACH);
        InterruptedUpdate::TearDown();
    }

    // Release B grows by a few files too big for the space the tests leave.
    void shapeB(ItemTree& tree) override {
        std::uint32_t state = 12345;
        for (int i = 0; i < 4; ++i) {
            std::string noise(100000, '\0');
            for (char& byte : noise) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
            tree["big/b" + std::to_string(i)] = {noise, false, false};
        }
    }

    // Every entry of the launcher folder is as release A or as release B has it, nothing else
    // (a folder may stand empty halfway).
    ::testing::AssertionResult eachFileOldOrNew() {
        std::string problems, emptyFolders;
        for (const auto& [name, item] : readItems(launcherDir(), emptyFolders)) {
            const bool old = a.count(name) && a.at(name) == item;
            const bool fresh = b.count(name) && b.at(name) == item;
            if (!old && !fresh) problems += " " + name;
        }
        if (problems.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "neither A nor B:" << problems.substr(0, 2000);
    }

    std::vector<fs::path> mounted;
};

TEST_F(FullDisk, AFullStagingFolderFailsTheUpdateBeforeAnyOperationAndARerunWithSpaceConverges) {
    installA();
    fs::remove_all(tmp);
    ASSERT_TRUE(mountTmpfs(tmp, "128k"));
    mounted.push_back(tmp);

    const StepRun full = runUpdater(StepWatch::kNever);
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_NE(full.log.find("No space left on device"), std::string::npos) << full.log.substr(0, 4000);
    EXPECT_NE(full.log.find("Some downloads failed, update will not proceed."), std::string::npos);
    EXPECT_TRUE(holdsItems(launcherDir(), a));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "A");

    ASSERT_TRUE(resize(tmp, "64m"));
    EXPECT_EQ(runUpdater(StepWatch::kNever).exitStatus, 0);
    EXPECT_TRUE(holdsItems(launcherDir(), b));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "B");
}

TEST_F(FullDisk, AFullComponentFolderFailsTheUpdateLeavesNoFileHalfWrittenAndARerunWithSpaceConverges) {
    fs::remove_all(launcherDir());
    ASSERT_TRUE(mountTmpfs(launcherDir(), "64m"));
    mounted.push_back(launcherDir());
    installA();
    // Room for A and a few pages more: B's new files fill it part of the way through.
    const std::uintmax_t room = usedBytes(launcherDir()) + 6 * 4096;
    ASSERT_TRUE(resize(launcherDir(), std::to_string(room)));

    const StepRun full = runUpdater(StepWatch::kNever);
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_NE(full.log.find("Update failed for: "), std::string::npos) << full.log.substr(0, 4000);
    EXPECT_NE(full.log.find("No space left on device"), std::string::npos);
    EXPECT_TRUE(eachFileOldOrNew());
    // Gone before the first operation, so that the next run does not take the folder for A.
    EXPECT_FALSE(fs::exists(launcherDir() / ".version"));

    ASSERT_TRUE(resize(launcherDir(), "64m"));
    EXPECT_EQ(runUpdater(StepWatch::kNever).exitStatus, 0);
    EXPECT_TRUE(holdsItems(launcherDir(), b));
    EXPECT_EQ(readFile(launcherDir() / ".version"), "B");
    EXPECT_FALSE(fs::exists(staging()));
}

}  // namespace
