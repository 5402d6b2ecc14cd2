// The component version files: read as they are, at most 128 bytes, and removed on request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "application/utils/VersionFile.h"
#include "tests/application/RecordCapture.h"
#include "tests/fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kelmor::filesystem::path;

// gtest builds a new fixture object for each test, so no test sees another's records. file() and
// write() name the same .version entry, one as the path type the tested calls take, the other
// through the standard library.
class VersionFile : public ::testing::Test {
protected:
    path file() const { return path::fromUnixyPath(folder / ".version"); }
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the next read. Opening also truncates, so a short case never keeps the tail of a longer one.
    void write(const std::string& text) const { std::ofstream(folder / ".version", std::ios::binary) << text; }

    kelmor_test::TempFolder folder;
    apptest::RecordCapture capture;
};

TEST_F(VersionFile, ContentsAreTakenAsTheyAreUpTo128Bytes) {
    struct Case {
        std::string contents;
        std::string version;
    };
    // The 132-byte input must come back as its first 128 bytes. The case with a NUL gives its
    // length of 3, because building the string from the bare literal would stop after "a".
    const Case cases[] = {
        {"1.2.3", "1.2.3"},
        {"1.2.3\n", "1.2.3\n"},
        {" 1.2.3 ", " 1.2.3 "},
        {"", ""},
        {std::string(128, 'v'), std::string(128, 'v')},
        {std::string(128, 'v') + "tail", std::string(128, 'v')},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        write(c.contents);
        // A starting value that no case expects shows that the empty file really sets the version
        // to "" and doesn't just leave it alone.
        std::string version = "unknown";
        readComponentVersionFile(file(), version);
        EXPECT_EQ(version, c.version);
    }
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(VersionFile, MissingFileLeavesTheVersionAndRecordsTheShortenedPath) {
    std::string version = "unknown";
    readComponentVersionFile(file(), version);
    EXPECT_EQ(version, "unknown");
    const auto records = capture.endingWith("Error opening: //.../.version, Error message: No such file or directory");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "info");
    EXPECT_EQ(records[0].category, "update");
}

TEST_F(VersionFile, FolderInPlaceOfTheFileIsAReadError) {
    // The expected message is the one for reading, not the one for opening that a missing file
    // gives, and here too the version must keep its old value.
    fs::create_directory(folder / ".version");
    std::string version = "unknown";
    readComponentVersionFile(file(), version);
    EXPECT_EQ(version, "unknown");
    EXPECT_EQ(
        capture.endingWith("Error reading component version from: //.../.version, Error message: Input/output error")
            .size(),
        1u);
}

TEST_F(VersionFile, InvalidateRemovesTheFileAndAcceptsAMissingOne) {
    write("1.0");
    invalidateVersionFile(path::fromUnixyPath(folder.path().string()), "launcher");
    EXPECT_FALSE(fs::exists(folder / ".version"));
    // The second call finds no file. The check for no records below covers both calls, so a
    // missing file has to pass silently.
    invalidateVersionFile(path::fromUnixyPath(folder.path().string()), "launcher");
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(VersionFile, InvalidateRecordsAnEntryThatCannotGo) {
    // The inner folder makes .version a directory that isn't empty, which a plain, non-recursive
    // removal refuses.
    fs::create_directories(folder.path() / ".version" / "inside");
    invalidateVersionFile(path::fromUnixyPath(folder.path().string()), "jre");
    EXPECT_TRUE(fs::exists(folder / ".version"));
    const auto records = capture.endingWith("Couldn't remove jre component .version: Directory not empty");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "error");
}

// The absolute form is the resolved path of an existing folder.
TEST_F(VersionFile, InvalidateRecordsAMissingFolder) {
    // Here the folder itself is missing, which is recorded as an error, unlike a missing .version
    // in an existing folder.
    invalidateVersionFile(path::fromUnixyPath(folder / "missing"), "launcher");
    const auto records =
        capture.endingWith("Couldn't find absolute path to launcher component: No such file or directory");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "error");
}

}  // namespace
