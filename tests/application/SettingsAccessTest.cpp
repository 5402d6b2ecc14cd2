// Work and application folders that an ordinary user may not use. The tests run as root, who
// may enter any folder, so each case builds its settings in a child that runs as user 65534.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "application/Settings.h"
#include "tests/application/AsOtherUser.h"
#include "tests/application/SettingsFixture.h"

namespace {

namespace fs = std::filesystem;

class SettingsAccess : public apptest::SettingsFixture {
protected:
    SettingsAccess() {
        // Root's own folder, closed to everyone else; the temporary folder open to all.
        fs::create_directories(folder / "locked/app");
        ::chmod((folder / "locked").c_str(), 0700);
        ::chmod((folder / "tmp").c_str(), 01777);
    }

    // The two error texts of the settings built from `args` by user 65534, one per line.
    std::string errorsAsNobody(std::vector<std::string> args) {
        const auto answer = apptest::runAsNobody([&] {
            const Settings settings(args);
            return settings.applicationDirectoryError + "\n" + settings.startDirectoryError;
        });
        if (!answer) return "(no answer)";
        return *answer;
    }

    bool canSwitchUser() const { return ::geteuid() == 0; }
};

TEST_F(SettingsAccess, WorkFolderBehindAClosedFolderCarriesTheErrorMessage) {
    if (!canSwitchUser()) GTEST_SKIP() << "needs root to switch to an ordinary user";
    const std::string work = folder / "locked/work";
    EXPECT_EQ(errorsAsNobody(argsWith({"--workDir=" + work})),
              "\nCannot start Orvalinth in \"" + work +
                  "\": the specified path is not a valid directory. Error message: \"Permission denied\"");
}

// A missing folder that cannot be made: the status query reports no error, so the text has no
// message part, and the failed creation stays silent.
TEST_F(SettingsAccess, MissingWorkFolderThatCannotBeMadeHasNoMessagePart) {
    if (!canSwitchUser()) GTEST_SKIP() << "needs root to switch to an ordinary user";
    fs::create_directories(folder / "rootonly");
    const std::string work = folder / "rootonly/work";
    EXPECT_EQ(errorsAsNobody(argsWith({"--workDir=" + work})),
              "\nCannot start Orvalinth in \"" + work + "\": the specified path is not a valid directory.");
    EXPECT_FALSE(fs::exists(work));
}

TEST_F(SettingsAccess, ClosedApplicationFolderIsReported) {
    if (!canSwitchUser()) GTEST_SKIP() << "needs root to switch to an ordinary user";
    fs::create_directories(folder / "open/work");
    ::chmod((folder / "open/work").c_str(), 0777);
    const std::string closedApp = folder / "locked/app";
    const std::vector<std::string> args = {"/prog", "--nativeStartupPath", closedApp,
                                           "--workDir=" + (folder / "open/work")};
    EXPECT_EQ(errorsAsNobody(args),
              "Cannot access application directory \"" + closedApp + "\". Error message: Permission denied\n");
}

}  // namespace
