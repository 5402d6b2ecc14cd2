// Reading the preference files from disk: which failures are recorded for which file, the
// hidden copy of the contents in the log, and files that are large or not files at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "application/utils/LauncherConfiguration.h"
#include "tests/application/AsOtherUser.h"
#include "tests/application/RecordCapture.h"
#include "tests/fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kelmor::filesystem::path;
using vorpel::SelectionStrategy;

// The starting values are marks that differ from what the files in these tests give, so a field
// that was set can be told from one left alone.
struct Outputs {
    SelectionStrategy strategy = SelectionStrategy::Snapshots;
    unsigned clientId = 77;
    std::string channel = "start";
    bool result = false;
};

// `isProfiles` tells the reader which of the two files it has, and with it the layout to expect
// and the failures to record. The other fields come back as the reader left them, even when
// `result` is false.
Outputs read(const std::string& file, bool isProfiles) {
    Outputs out;
    out.result = LauncherConfiguration::readUpdatePreferences(path::fromUnixyPath(file), isProfiles, out.strategy,
                                                              out.clientId, out.channel);
    return out;
}

// The temporary stream closes at the end of the statement, so the text is in the file before a
// test reads it.
void write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class PreferenceFile : public ::testing::Test {
protected:
    kelmor_test::TempFolder folder;
    apptest::RecordCapture capture;
};

// A missing profiles file is an ordinary case: the read fails, but neither a breadcrumb nor a log
// line is made.
TEST_F(PreferenceFile, MissingProfilesFileFailsWithoutAMessage) {
    const Outputs out = read(folder / "launcher_profiles.json", true);
    EXPECT_FALSE(out.result);
    EXPECT_TRUE(capture.records().empty());
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(PreferenceFile, MissingSettingsFileIsAWarningWithAnErrorLine) {
    const Outputs out = read(folder / "launcher_settings.json", false);
    EXPECT_FALSE(out.result);
    const auto crumbs = capture.endingWith("Failed to determine configuration file size: No such file or directory");
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].level, "warning");
    EXPECT_EQ(crumbs[0].category, "update");
    const auto lines =
        capture.linesWithMessage("Failed to determine configuration file size: No such file or directory");
    ASSERT_EQ(lines.size(), 1u);
    // The two outputs rate the same message differently: the breadcrumb is a warning, the log line
    // an error.
    EXPECT_EQ(apptest::lineSeverity(lines[0]), "Error");
}

// Only a regular file has a size: a folder in its place fails at the size step, recorded (as
// every size failure) for the settings file only, and is never read.
TEST_F(PreferenceFile, FolderInPlaceOfTheFileFailsAtTheSize) {
    // Both files share one capture, so the single record at the end shows that the profiles file
    // added none.
    for (const bool isProfiles : {true, false}) {
        const std::string name = isProfiles ? "launcher_profiles.json" : "launcher_settings.json";
        fs::create_directory(folder / name);
        EXPECT_FALSE(read(folder / name, isProfiles).result);
    }
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "warning");
    EXPECT_TRUE(records[0].text.ends_with("Failed to determine configuration file size: Is a directory"));
}

// A device has no size either; reading it "whole" would never end.
TEST_F(PreferenceFile, DeviceInPlaceOfTheFileIsNotRead) {
    // The link is followed, so it is the device behind it that gets examined. /dev/zero never
    // reports an end of file, and without the size step the read would not return.
    fs::create_symlink("/dev/zero", folder / "launcher_settings.json");
    EXPECT_FALSE(read(folder / "launcher_settings.json", false).result);
    EXPECT_EQ(capture.endingWith("Failed to determine configuration file size: Invalid argument").size(), 1u);
}

TEST_F(PreferenceFile, ContentsAreLoggedOnceAsAHiddenLine) {
    write(folder / "launcher_profiles.json", R"({"clientToken":"c0ffee00","settings":{"channel":"beta"}})");
    const Outputs out = read(folder / "launcher_profiles.json", true);
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.channel, "beta");
    // The client ID is the XOR of the token's bytes: c0 ^ ff = 3f, 3f ^ ee = d1, and the last
    // byte, 00, changes nothing, so the result is d1, or 209.
    EXPECT_EQ(out.clientId, 0xc0u ^ 0xffu ^ 0xeeu);
    // The file names no strategy, and the result is not the starting `Snapshots`, so the reader
    // sets this value itself.
    EXPECT_EQ(out.strategy, SelectionStrategy::ControlledExperiment);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(apptest::lineSeverity(lines[0]), "Info");
    // The line shows a data marker where the message would be; neither the token nor the words in
    // front of the contents may be readable.
    EXPECT_NE(lines[0].find("[DATA"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("c0ffee"), std::string::npos) << "the token reached the log in clear";
    EXPECT_EQ(lines[0].find("contents:"), std::string::npos) << "the whole message part is sealed";
    // No breadcrumb carries the contents.
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(PreferenceFile, ParseFailureOfTheFileIsRecordedAsAnError) {
    // The text stops after a comma, so the valid `deviceId` before it does not save the read.
    write(folder / "launcher_settings.json", "{\"deviceId\": 1,");
    EXPECT_FALSE(read(folder / "launcher_settings.json", false).result);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "error");
    // The parser's own explanation follows this prefix, so the text is searched and not compared
    // at its end.
    EXPECT_NE(records[0].text.find("Failed to parse configuration file: "), std::string::npos);
}

TEST_F(PreferenceFile, EmptyFileIsReadAndFailsToParse) {
    // A size of zero is no size failure: the empty text reaches the parser and fails there. Unlike
    // a missing file, this is logged for the profiles file too.
    write(folder / "launcher_profiles.json", "");
    EXPECT_FALSE(read(folder / "launcher_profiles.json", true).result);
    EXPECT_EQ(capture.linesContaining("Failed to parse configuration file: ").size(), 1u);
}

// Root may open anything, so the unreadable file is tried by an ordinary user.
TEST_F(PreferenceFile, UnreadableFileIsAWarningOnlyForTheSettingsFile) {
    ::chmod(folder.path().c_str(), 0755);
    for (const char* name : {"launcher_profiles.json", "launcher_settings.json"}) {
        write(folder / name, "{}");
        ::chmod((folder / name).c_str(), 0600);
    }
    // The child works on a copy of the memory, so what it records never reaches the fixture's
    // capture in this process. It needs a capture of its own and has to send the findings back as
    // text.
    const auto answer = apptest::runAsNobody([&] {
        apptest::RecordCapture inChild;
        const bool profiles = read(folder / "launcher_profiles.json", true).result;
        const bool settings = read(folder / "launcher_settings.json", false).result;
        // The answer starts with one digit per file, then a line break before each record, as in
        // "00\nwarning|...". Counting line breaks therefore counts records.
        std::string text = std::string(profiles ? "1" : "0") + (settings ? "1" : "0");
        for (const auto& record : inChild.records()) text += "\n" + record.level + "|" + record.text;
        return text;
    });
    // This test has to come first, since the lines below dereference the answer.
    if (!answer) GTEST_SKIP() << "needs root to switch to an ordinary user";
    EXPECT_EQ(answer->substr(0, 2), "00");
    // One record only: the settings file's.
    EXPECT_EQ(std::count(answer->begin(), answer->end(), '\n'), 1) << *answer;
    EXPECT_NE(answer->find("warning|"), std::string::npos) << *answer;
    EXPECT_NE(answer->find("Failed to open configuration file: Permission denied"), std::string::npos) << *answer;
}

}  // namespace
