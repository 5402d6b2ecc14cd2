// Lines through the process log: the line head, severities, Debug lines, failed streams.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <date/date.h>

#include "LineCapture.h"
#include "logging/Log.h"

namespace {

using logging::Severity;

class LogLine : public LineCapture {};

// True when `text` has the shape of `pattern`, in which '#' stands for any decimal digit.
bool hasShape(const std::string& text, const std::string& pattern) {
    // Equal lengths come first, because the loop indexes both strings with one counter.
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool ok = pattern[i] == '#' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
        if (!ok) return false;
    }
    return true;
}

// The system clock counts from the UTC epoch, so formatting it without a zone gives the UTC date.
std::string utcDate() {
    return date::format("%F", std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

TEST_F(LogLine, HeadHoldsSeverityUtcMicrosecondTimeFileAndLine) {
    // The date is taken before and after the write, since midnight may pass in between; either one
    // is accepted.
    const std::string before = utcDate();
    logging::log(Severity::Warning, "/src/app/Widget.cpp", 42) << "disk at " << 93 << '%';
    const std::string after = utcDate();

    // The stream returned by log() is a temporary. Its line is written when it is destroyed at the
    // end of that statement, so it is already here.
    ASSERT_EQ(lines().size(), 1u);
    const std::string line = lines()[0];
    ASSERT_TRUE(hasShape(line, "[Warning: ####-##-## ##:##:##.######: Widget.cpp(42)] disk at 93%")) << line;
    // "[Warning: " is 10 characters long, so the date starts at index 10 and takes 10 more, as in
    // "2024-02-29".
    const std::string date = line.substr(10, 10);
    EXPECT_TRUE(date == before || date == after) << date;
}

TEST_F(LogLine, FileIsShownByItsLastComponentOrItsRoot) {
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {
        {"/a/b/c.cpp", "c.cpp"}, {"c.cpp", "c.cpp"},      {"dir/sub/", "sub"}, {"a/b/./", "b"},
        {"/", "/"},              {"", ""},                {"a\\b.cpp", "a\\b.cpp"},
    };
    for (const auto& c : cases) {
        logging::log(Severity::Info, c.file, 7) << "m";
    }
    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), std::size(cases));
    for (std::size_t i = 0; i < written.size(); ++i) {
        // The leading ": " fixes where the shown name begins: for "dir/sub/" the tail must be ":
        // sub(7)] m", so "dir/sub" would not match. Only the tail is compared because the time
        // before it varies.
        const std::string expected = std::string(": ") + cases[i].shown + "(7)] m";
        EXPECT_EQ(written[i].substr(written[i].size() - expected.size()), expected) << cases[i].file;
    }
}

TEST_F(LogLine, SeverityNamesAndInvalidValues) {
    const struct {
        Severity severity;
        const char* name;
    } cases[] = {
        {Severity::Info, "Info"},
        {Severity::Warning, "Warning"},
        {Severity::Error, "Error"},
        {static_cast<Severity>(4), "INVALID"},
        {static_cast<Severity>(-1), "INVALID"},
    };
    // The last two values have no enumerator and are cast in. They must still write a line, with a
    // placeholder name, rather than lose it.
    for (const auto& c : cases) logging::log(c.severity, "f.cpp", 1) << "x";
    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), std::size(cases));
    for (std::size_t i = 0; i < written.size(); ++i) {
        // rfind with position 0 looks only at the start of the line, so this is a prefix test.
        EXPECT_EQ(written[i].rfind(std::string("[") + cases[i].name + ": ", 0), 0u) << written[i];
    }
}

TEST_F(LogLine, DebugLinesWriteNothingAndIgnoreInsertions) {
    // The stream is kept in a variable so that its state can be examined before it ends.
    logging::LogStream debug = logging::log(Severity::Debug, "f.cpp", 1);
    debug << "ignored " << 12;
    EXPECT_FALSE(debug.isEnabled());
    EXPECT_EQ(debug.str(), "");
    logging::log(Severity::Debug, "f.cpp", 2).hide() << "also ignored";
    { logging::LogStream scoped = std::move(debug); }
    // By now a disabled temporary has ended, and so has a stream moved from a disabled one.
    // Neither may write even an empty line.
    EXPECT_TRUE(lines().empty());
}

TEST_F(LogLine, MacroPassesTheCallSite) {
    // The macro must stay on the very next line: anything put between the two makes the expected
    // number wrong.
    const unsigned expectedLine = __LINE__ + 1;
    KELMOR_LOG(Error) << "from the macro";
    ASSERT_EQ(lines().size(), 1u);
    const std::string tail = "LogLineTest.cpp(" + std::to_string(expectedLine) + ")] from the macro";
    EXPECT_EQ(lines()[0].substr(lines()[0].size() - tail.size()), tail);
    EXPECT_EQ(lines()[0].rfind("[Error: ", 0), 0u);
}

TEST_F(LogLine, AFailedStreamIsDroppedWhole) {
    {
        logging::LogStream line = logging::log(Severity::Info, "f.cpp", 1);
        line << "partial";
        // A failed stream ignores further insertions, so its text would be cut short. The
        // destructor drops the line altogether, including the "partial" that went in before the
        // failure.
        line.setstate(std::ios_base::failbit);
        line << " rest";
    }
    // The failure belongs to that one stream, and the log still takes the next line.
    KELMOR_LOG(Info) << "next";
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("] next"), std::string::npos);
}

TEST_F(LogLine, AnEmptyHandlerNeverThrowsAndKeepsTheLines) {
    logging::setLogHandler(logging::LineHandler());
    EXPECT_NO_THROW(KELMOR_LOG(Info) << "kept while no handler");
    // The log must count as open even while its handler is empty and the line is only held in
    // memory.
    EXPECT_TRUE(logging::isOpen());

    std::vector<std::string> got;
    logging::setLogHandler([&got](std::string_view line) { got.emplace_back(line); });
    // The kept line is handed over inside setLogHandler, so it is present as soon as that call
    // returns.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("] kept while no handler"), std::string::npos);
    SetUp();  // `got` goes away: back to the fixture's handler
}

}  // namespace
