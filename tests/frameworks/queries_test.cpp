/*
 * Checks the small platform queries and text outputs against answers obtained another way: the C
 * library's password entry and uname, /proc/self/exe, and captured standard error. Search path
 * tests set HOME through ScopedEnv before each call, since the result depends on the environment
 * at that moment. A child process is used where this process can't serve as the subject: for a
 * user with no home at all, and for an argument list that the test itself chooses.
 */
#include "platform/frameworks/Alert.h"
#include "platform/frameworks/ExecutablePath.h"
#include "platform/frameworks/ProcessInfo.h"
#include "platform/frameworks/SearchPaths.h"
#include "platform/frameworks/SystemLog.h"
#include "platform/frameworks/Task.h"
#include "tests/fixtures/home_environment.h"
#include "tests/fixtures/temp_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fw = kelmor::platform::frameworks;

namespace {

using kelmor_test::ScopedEnv;

// With expandTilde false the result keeps a literal "~" and does not contain the value of HOME.
std::vector<std::string> userApplicationSupport(bool expandTilde = true) {
    return fw::searchPathForDirectoriesInDomains(fw::ApplicationSupportDirectory, fw::UserDomainMask, expandTilde);
}

TEST(SearchPaths, ApplicationSupportUnderHome) {
    struct Case { const char* home; const char* expected; };
    const Case cases[] = {
        {"/home/player", "/home/player/Library/Application Support"},
        {"/home/player/", "/home/player/Library/Application Support"},
        {"/", "/Library/Application Support"},
    };
    // A trailing slash in HOME must not be doubled, and "/" alone must give "/Library/Application
    // Support", not "//Library/...".
    for (const auto& c : cases) {
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(userApplicationSupport(), (std::vector<std::string>{c.expected})) << c.home;
    }
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(userApplicationSupport(false), (std::vector<std::string>{"~/Library/Application Support"}));
}

TEST(SearchPaths, WithoutHomeThePasswordEntryAnswers) {
    passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_dir || !*entry->pw_dir) GTEST_SKIP() << "no password entry for this user";
    const std::string expected = std::string(entry->pw_dir) + "/Library/Application Support";
    // A null and an empty HOME must both lead to the password entry's folder.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv unset("HOME", home);
        const auto found = userApplicationSupport();
        ASSERT_EQ(found.size(), 1u);
        // Both sides are normalised because pw_dir may itself end in a slash, which would put "//"
        // into the expected text.
        EXPECT_EQ(std::filesystem::path(found[0]).lexically_normal(), std::filesystem::path(expected).lexically_normal());
    }
}

TEST(SearchPathsDeathTest, NoHomeAtAllGivesAnEmptyList) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
    // The threadsafe style runs the child by starting the test binary again, so the statement does
    // not run in a bare fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The user change happens in the child only, so later tests keep their identity. Exit 2 means
    // the change failed and 1 means the list was not empty; both fail the test, with different
    // statuses.
    EXPECT_EXIT(
        {
            if (!kelmor_test::becomeUserWithoutHome()) std::exit(2);
            std::exit(userApplicationSupport().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SearchPaths, OtherDirectoriesAndDomainsAreUnknown) {
    ScopedEnv home("HOME", "/home/player");
    // Each call changes one argument and keeps the other valid, so an empty list can only come
    // from the unknown value.
    EXPECT_TRUE(fw::searchPathForDirectoriesInDomains(9, fw::UserDomainMask, true).empty());
    EXPECT_TRUE(fw::searchPathForDirectoriesInDomains(fw::ApplicationSupportDirectory, 8, true).empty());
}

TEST(ExecutablePath, AnswersTheRunningProgramAndItsSize) {
    char buffer[4096];
    std::uint32_t size = sizeof buffer;
    ASSERT_EQ(fw::getExecutablePath(buffer, &size), 0);
    EXPECT_EQ(std::filesystem::canonical(buffer), std::filesystem::canonical("/proc/self/exe"));

    // The size counts the terminating NUL: a path of 20 characters needs 21 bytes.
    const std::uint32_t needed = static_cast<std::uint32_t>(std::string(buffer).size() + 1);
    char tiny[4];
    std::uint32_t tinySize = sizeof tiny;
    EXPECT_NE(fw::getExecutablePath(tiny, &tinySize), 0);
    // On failure the size argument is overwritten with the bytes needed, so a caller can allocate
    // and ask again.
    EXPECT_EQ(tinySize, needed);

    // A buffer of exactly that size is the boundary case and must succeed.
    std::vector<char> exact(needed);
    std::uint32_t exactSize = needed;
    EXPECT_EQ(fw::getExecutablePath(exact.data(), &exactSize), 0);
    EXPECT_STREQ(exact.data(), buffer);
}

TEST(ProcessInfo, VersionTextFromUname) {
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    // Release "6.1", system "Linux" and version "#1 SMP" would give "Version 6.1 (Linux #1 SMP)".
    EXPECT_EQ(fw::operatingSystemVersionString(),
              std::string("Version ") + name.release + " (" + name.sysname + " " + name.version + ")");
}

TEST(ProcessInfo, ArgumentsAreTheProcesssOwnInOrderEmptyOnesIncluded) {
    kelmor_test::TempFolder folder;
    const std::string answer = folder / "arguments.txt";
    fw::Task task;
    task.setLaunchPath(FRAMEWORKS_PROBE);
    task.setArguments({"arguments", answer, "", "two words", "--workDir=/x"});
    ASSERT_FALSE(task.launch());
    task.waitUntilExit();
    ASSERT_TRUE(task.succeeded());
    // Brackets around each answer make the empty argument visible as "[]". Element 0 is the launch
    // path, which setArguments did not include.
    EXPECT_EQ(kelmor_test::readLines(answer),
              (std::vector<std::string>{std::string("[") + FRAMEWORKS_PROBE + "]", "[arguments]", "[" + answer + "]",
                                        "[]", "[two words]", "[--workDir=/x]"}));
}

TEST(SystemLog, WritesTheFormattedLineToStandardError) {
    testing::internal::CaptureStderr();
    // The "%s%n" inside the argument must come out as plain text, which shows that the finished
    // line is not used as a format again.
    fw::systemLog("Found executable path: %s", "/Apps/My Game.app/%s%n");
    fw::systemLog("Claimed it found a path: %s (%s) %u", "a", "b", 4096u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Found executable path: /Apps/My Game.app/%s%n\nClaimed it found a path: a (b) 4096\n");
}

TEST(Alert, ShowsBothTextsOnStandardErrorAndAnswersAtOnce) {
    fw::Alert alert;
    alert.addButtonWithTitle("OK");
    alert.setMessageText("Launcher");
    alert.setInformativeText("Could not start.\nPlease reinstall.");
    alert.setAlertStyle(fw::AlertStyleWarning);
    testing::internal::CaptureStderr();
    EXPECT_EQ(alert.runModal(), fw::AlertFirstButtonReturn);
    // The comparison is exact, so the button title "OK" must not appear in the output.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Launcher\nCould not start.\nPlease reinstall.\n");
    EXPECT_EQ(fw::AlertFirstButtonReturn, 1000);
}

} // namespace
