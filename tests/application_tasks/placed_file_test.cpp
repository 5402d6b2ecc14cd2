// Decoding a staged LZMA file into place: checked, then renamed, never half written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "application/tasks/VorpelUpdate.h"
#include "filesystem/posix_filesystem.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

using kelmor::filesystem::path;

path P(const fs::path& p) { return path::fromUnixyPath(p.string()); }

// Every test starts with a valid LZMA stream in "staged" and an older file at the destination, so
// a replaced file and an untouched one can be told apart.
class Decompress : public ::testing::Test {
protected:
    void SetUp() override {
        content = compressibleText(50000, "decoded");
        writeFile(folder.path() / "plain", content);
        // Needs the xz tool on the PATH; `--format=lzma` selects the older .lzma container instead
        // of .xz. If the command fails, the ASSERT ends the set-up and the test body is not run.
        const std::string command = "xz --format=lzma -c '" + (folder / "plain") + "' > '" + (folder / "staged") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        writeFile(folder.path() / "out" / "file", "the old version\n");
    }

    std::error_code decode(const std::string& sha1, bool executable) {
        return decompressFile(fs, P(folder.path() / "staged"), P(folder.path() / "out" / "file"), sha1, executable);
    }

    kelmor_test::TempFolder folder;
    kelmor::filesystem::posix_filesystem fs;
    std::string content;
};

TEST_F(Decompress, ACheckedStreamReplacesTheFileWithItsExecutableBit) {
    // The executable round comes first, so the second round replaces a file that already has the
    // bit and must end up without it.
    for (const bool executable : {true, false}) {
        EXPECT_FALSE(decode(SHA1::from_string(content), executable));
        EXPECT_EQ(readFile(folder.path() / "out" / "file"), content);
        struct stat info {};
        ::stat((folder / "out/file").c_str(), &info);
        EXPECT_EQ((info.st_mode & S_IXUSR) != 0, executable);
        // One entry means the file itself: no temporary file is left beside it.
        EXPECT_EQ(describeTree(folder.path() / "out").size(), 1u);
    }
}

TEST_F(Decompress, AWrongDigestOrABadStreamLeavesTheOldFileAndNothingElse) {
    // This is still the whole stream; only the "no end mark" case shortens it. The "wrong digest"
    // case needs it intact, so that the digest alone can cause the refusal.
    std::string cut = readFile(folder.path() / "staged");
    const std::string wrongSha1 = SHA1::from_string("something else");
    struct Case {
        const char* name;
        std::string stream;
        std::string sha1;
    } cases[] = {
        {"wrong digest", cut, wrongSha1},
        {"no end mark", cut.substr(0, cut.size() - 30), SHA1::from_string(content)},
        {"not a stream", "plain text, not LZMA", SHA1::from_string(content)},
        {"empty", "", SHA1::from_string(content)},
    };
    for (const Case& c : cases) {
        writeFile(folder.path() / "staged", c.stream);
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the call, which keeps anything printed there out of
        // the test output.
        const std::error_code ec = decode(c.sha1, true);
        ::testing::internal::GetCapturedStderr();
        // A wrong digest and a broken stream give the same code, so a caller cannot tell them
        // apart by it.
        EXPECT_EQ(ec, std::errc::no_message_available) << c.name;
        EXPECT_EQ(readFile(folder.path() / "out" / "file"), "the old version\n") << c.name;
        EXPECT_TRUE(temporaryLeftovers(folder.path()).empty()) << c.name;
    }
}

TEST_F(Decompress, TheShortFormSkipsTheDigestButStillReplacesAtOnce) {
    EXPECT_FALSE(decompressFile(fs, P(folder.path() / "staged"), P(folder.path() / "out" / "file")));
    EXPECT_EQ(readFile(folder.path() / "out" / "file"), content);
    // A missing source keeps its own error code, unlike a bad stream, and the file decoded just
    // before must survive the failed call.
    EXPECT_EQ(decompressFile(fs, P(folder.path() / "missing"), P(folder.path() / "out" / "file")),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(readFile(folder.path() / "out" / "file"), content);
}

}  // namespace
}  // namespace update_test
