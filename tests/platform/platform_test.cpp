/*
 * Checks what the platform layer answers about folders, the running executable, the system and
 * message boxes. Option handling is tested by passing argument lists straight to the functions,
 * while answers that depend on where the executable lies are compared with this test's own path or
 * asked of a probe program started inside a made bundle. Traces and message boxes go to standard
 * error, so capture has to start before the call under test. The case without a home changes the
 * process's user and therefore runs in a child process.
 */
#include "platform/Platform.h"

#include "platform/frameworks/Task.h"
#include "tests/fixtures/home_environment.h"
#include "tests/fixtures/temp_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace platform = kelmor::platform;
using kelmor::filesystem::path;
using kelmor_test::readLines;
using kelmor_test::TempFolder;

namespace {

bool isEmpty(const path& p) { return p.root.empty() && p.components.empty(); }

// The kernel keeps /proc/self/exe as a link to the running binary. canonical() resolves it, so the
// expected path holds wherever the test is started from.
std::string selfExecutable() { return std::filesystem::canonical("/proc/self/exe").string(); }

TEST(AppData, FolderLiesInApplicationSupport) {
    kelmor_test::ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(platform::getAppDataRootPath().toUnixyPath(), "/home/player/Library/Application Support");
    EXPECT_EQ(platform::getAppDataFolder("Kelmor Launcher").toUnixyPath(),
              "/home/player/Library/Application Support/Kelmor Launcher");
    // A slash in the name separates components, so "nested/name" ends in the component "name" and
    // not in one component holding both.
    EXPECT_EQ(platform::getAppDataFolder("nested/name").components.back(), "name");
}

TEST(AppDataDeathTest, WithoutAnyHomeTheCurrentFolderAnswersWithoutTheName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
    // The threadsafe style starts the test binary again for the child instead of going on from a
    // plain fork, so the child does not inherit a half-copied state of other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail in the child would not count in the parent, so the result travels as
    // the exit code: 0 for the right answers, 1 for wrong ones, 2 when the user could not be
    // changed.
    EXPECT_EXIT(
        {
            if (!kelmor_test::becomeUserWithoutHome()) std::exit(2);
            const path folder = platform::getAppDataFolder("Kelmor Launcher");
            const path root = platform::getAppDataRootPath();
            // "." parses to the empty path, which prints as "."
            const bool ok = isEmpty(folder) && isEmpty(root) && folder.toUnixyPath() == ".";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExecutableName, GivenOptionWinsAndIsTraced) {
    testing::internal::CaptureStderr();
    // The value is an argument of its own, so the space in "My Game.app" does not split it.
    const path found = platform::getApplicationExecutableName({"prog", "--nativeExecutable", "/Apps/My Game.app/x"});
    EXPECT_EQ(found.toUnixyPath(), "/Apps/My Game.app/x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Found executable path: /Apps/My Game.app/x\n");
}

TEST(ExecutableName, LoaderAnswersWithoutAUsableOption) {
    const std::vector<std::string> argumentLists[] = {
        {},
        {"prog"},
        {"prog", "--nativeExecutable"},           // no value after it
        {"prog", "--nativeExecutable=/elsewhere"}, // only whole arguments count
        {"prog", "--NATIVEEXECUTABLE", "/elsewhere"},
    };
    // Each of these lists falls back to the loader's answer, the empty one included; an option
    // that does not match exactly or lacks its value is passed over without an error.
    for (const auto& args : argumentLists) {
        testing::internal::CaptureStderr();
        const path found = platform::getApplicationExecutableName(args);
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_EQ(found.toUnixyPath(), selfExecutable());
        EXPECT_EQ(trace.rfind("Claimed it found a path: ", 0), 0u) << trace;
        const std::string resolvedPart = std::string("(").append(selfExecutable()).append(") 4096\n");
        // The trace is checked by its opening words and by the resolved path in parentheses; the
        // text between them is left open.
        EXPECT_NE(trace.find(resolvedPart), std::string::npos) << trace;
    }
}

TEST(ApplicationDir, OptionsAndTheMainBundle) {
    // Without arguments the folder is empty, unlike the executable name, which the loader still
    // answers for an empty list.
    EXPECT_TRUE(isEmpty(platform::getApplicationDir({})));
    EXPECT_EQ(platform::getApplicationDir({"prog", "--nativeStartupPath", "/Apps/Game.app/Contents"}).toUnixyPath(),
              "/Apps/Game.app/Contents");
    // An unbundled program's bundle is its own folder.
    const std::string ownContents = std::filesystem::path(selfExecutable()).parent_path().string() + "/Contents";
    // For a test binary at /build/bin/t this expects /build/bin/Contents; the folder does not have
    // to exist for the answer.
    EXPECT_EQ(platform::getApplicationDir({"prog"}).toUnixyPath(), ownContents);
    EXPECT_EQ(platform::getApplicationDir({"prog", "--nativeStartupPath=/Apps"}).toUnixyPath(), ownContents);
    EXPECT_EQ(platform::getApplicationDir({"prog", "--nativeStartupPath"}).toUnixyPath(), ownContents);
}

TEST(ApplicationDir, BundledProgramAnswersItsContentsFolder) {
    TempFolder folder;
    // The temporary folder may be reached through a link. Resolving it first makes the bundle path
    // comparable with the resolved path that the probe reports.
    const std::string bundle = kelmor_test::makeBundle(std::filesystem::canonical(folder.path()), "Game Launcher.app",
                                                       "launcher", PLATFORM_PROBE);
    // The main bundle follows from the executable of the running process, so the bundled case
    // needs a second process and cannot be asked of this one.
    kelmor::platform::frameworks::Task task;
    task.setLaunchPath(bundle + "/Contents/MacOS/launcher");
    task.setArguments({folder / "answer.txt"});
    ASSERT_FALSE(task.launch());
    // The probe flushes its file before it exits, so after the wait the answer is complete and can
    // be read.
    task.waitUntilExit();
    ASSERT_TRUE(task.succeeded());
    EXPECT_EQ(readLines(folder / "answer.txt"),
              (std::vector<std::string>{bundle + "/Contents", bundle + "/Contents/MacOS/launcher"}));
}

TEST(SystemAnswers, FixedForThisPlatform) {
    EXPECT_EQ(platform::getOSFriendlyName().rfind("OSX Version ", 0), 0u) << platform::getOSFriendlyName();
    const path java = platform::getJavaExecutablePath();
    // An empty root makes this a relative path: it names the place of java below some folder and
    // not a full location.
    EXPECT_TRUE(java.root.empty());
    EXPECT_EQ(java.components, (std::vector<std::string>{"jre.bundle", "Contents", "Home", "bin", "java"}));
    EXPECT_TRUE(platform::is64Compatible());
    EXPECT_TRUE(platform::isOSX());
    EXPECT_FALSE(platform::isWindows());
    EXPECT_FALSE(platform::isLinux());
    EXPECT_FALSE(platform::shouldUseJar());
}

TEST(MessageBox, HeadlineOverTextAndAnImmediateOk) {
    testing::internal::CaptureStderr();
    // The text is the first argument and the headline the second, but the headline is printed
    // first. The call returns without waiting for an answer.
    EXPECT_EQ(platform::showMessageBox("The launcher could not be started.", "Kelmor Launcher"), 1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kelmor Launcher\nThe launcher could not be started.\n");
}

TEST(MessageBox, BrokenUtf8IsShownWithReplacementCharacters) {
    testing::internal::CaptureStderr();
    // \xe9 followed by a space and a lone \xff are not valid UTF-8, so each becomes U+FFFD, the
    // bytes ef bf bd. The valid pair \xc3\xa9 beside them passes unchanged.
    platform::showMessageBox("caf\xe9 \xc3\xa9", "T\xff");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "T\xef\xbf\xbd\ncaf\xef\xbf\xbd \xc3\xa9\n");
}

} // namespace
