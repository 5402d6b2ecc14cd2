// Whole-process behaviour of the log, each case in a fresh process (the probe program).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ProbeRunner.h"

namespace {

// The message part of a written line.
std::string messageOf(const std::string& line) {
    const std::size_t end = line.find(")] ");
    return end == std::string::npos ? line : line.substr(end + 3);
}

std::vector<std::string> messagesOf(const std::string& text) {
    std::vector<std::string> messages;
    for (const std::string& line : splitLines(text)) messages.push_back(messageOf(line));
    return messages;
}

bool isSealedOrFailed(const std::string& message) {
    if (message == "[DATA SAVE FAILED]") return true;
    return message.rfind("[DATA]", 0) == 0 && message.size() == 6 + 64 + 2 * 11 + 72 &&
           message.find_first_not_of("0123456789abcdef", 6) == std::string::npos;
}

TEST(ProcessLog, LinesBeforeOpenReachANewFileFirstAndFoldersAreMade) {
    TempFolder folder;
    const auto file = folder.path / "missing" / "deeper" / "launcher_log.txt";
    ASSERT_EQ(runProbe(LOGGING_OPEN_PROBE, {file.string(), "0"}), 0);

    const std::string text = readFile(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> messages = messagesOf(text);
    ASSERT_EQ(messages.size(), 5u) << text;
    EXPECT_EQ(messages[0], "kept one");
    EXPECT_EQ(messages[1], "kept two");
    EXPECT_TRUE(isSealedOrFailed(messages[2])) << messages[2];
    EXPECT_EQ(messages[3], "after open");
    EXPECT_EQ(messages[4], "back in the file");  // resetLogHandler brought the file handler back
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("never written"), std::string::npos);
}

TEST(ProcessLog, OpeningTruncatesOrAppends) {
    for (const bool append : {false, true}) {
        TempFolder folder;
        const auto file = folder.path / "log.txt";
        std::ofstream(file) << "old content\n";
        ASSERT_EQ(runProbe(LOGGING_OPEN_PROBE, {file.string(), append ? "1" : "0"}), 0);

        const std::vector<std::string> lines = splitLines(readFile(file));
        ASSERT_EQ(lines.size(), append ? 6u : 5u);
        EXPECT_EQ(lines.front() == "old content", append);
        EXPECT_EQ(messageOf(lines.back()), "back in the file");
    }
}

TEST(ProcessLog, OpeningTheFileAgainWhileThreadsLogLeavesNoNulBytes) {
    TempFolder folder;
    // Each round reopens the file under four writing threads and then looks for NUL bytes.
    EXPECT_EQ(runProbe(LOGGING_REOPEN_PROBE, {(folder.path / "log.txt").string(), "50"}), 0);
}

TEST(ProcessLog, AFileThatCannotBeOpenedLosesLinesButCountsAsOpen) {
    TempFolder folder;
    std::ofstream(folder.path / "blocker") << "a file, not a folder";
    // The probe itself checks isOpen() before (false) and after (true) the open.
    EXPECT_EQ(runProbe(LOGGING_OPEN_PROBE, {(folder.path / "blocker" / "log.txt").string(), "0"}), 0);
}

TEST(ProcessLog, AfterCloseFileOnlyWarningsAndErrorsGoToStandardErrorAndTheFileIsReleased) {
    TempFolder folder;
    const auto file = folder.path / "launcher_log.txt";
    const auto err = folder.path / "stderr.txt";
    // The probe checks the descriptors: close-on-exec while open, none left after closeFile.
    ASSERT_EQ(runProbe(LOGGING_CLOSE_PROBE, {file.string(), err.string()}), 0);

    EXPECT_EQ(messagesOf(readFile(file)), (std::vector<std::string>{"kept before the file", "in the file"}));
    const std::vector<std::string> errLines = splitLines(readFile(err));
    // Info lines are not for the terminal, before or after the handler is reset.
    EXPECT_EQ(messagesOf(readFile(err)),
              (std::vector<std::string>{"after the file was closed", "an error after the file was closed",
                                        "an error after the handler was reset"}));
    ASSERT_EQ(errLines.size(), 3u);
    EXPECT_EQ(errLines[0].rfind("[Warning: ", 0), 0u) << errLines[0];
    EXPECT_EQ(errLines[1].rfind("[Error: ", 0), 0u) << errLines[1];
}

TEST(ProcessLog, OutlivesLaterStaticObjectsAndDropsLinesAfterItsEnd) {
    TempFolder folder;
    const auto file = folder.path / "log.txt";
    // A use of the log after its end would be caught here as a crash or a sanitizer abort.
    ASSERT_EQ(runProbe(LOGGING_LIFETIME_PROBE, {file.string()}), 0);
    EXPECT_EQ(messagesOf(readFile(file)),
              (std::vector<std::string>{"logged during static initialisation", "main",
                                        "logged by a later object's destructor"}));
}

}  // namespace
