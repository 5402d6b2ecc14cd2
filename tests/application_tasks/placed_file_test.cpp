// Decoding or copying a staged file into place: checked against its release entry while it is
// written, then renamed, never half written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "application/tasks/PlacedFile.h"
#include "application/tasks/VorpelUpdate.h"
#include "filesystem/posix_filesystem.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

using kelmor::filesystem::path;

path P(const fs::path& p) { return path::fromUnixyPath(p.string()); }

// A failed assertion returns from this helper but not from its caller, which goes on with a staged
// file that may be empty or absent. The function must return void for ASSERT_EQ to compile.
void compress(const fs::path& from, const fs::path& to) {
    const std::string command = "xz --format=lzma -c '" + from.string() + "' > '" + to.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Counts every byte written through it, so a test can tell how much reached the disk.
class counting_filesystem : public kelmor::filesystem::posix_filesystem {
public:
    // The size is added before the write is tried, so a write that fails counts as well. The
    // override is const, which is why the counter is mutable.
    bool write_file(kelmor::filesystem::file_handle& file, const char* data, unsigned long size,
                    std::error_code& ec) const override {
        written += size;
        return posix_filesystem::write_file(file, data, size, ec);
    }
    mutable std::atomic<std::uint64_t> written{0};
};

// Each test starts with a valid compressed stream in "staged" and an older file at the
// destination, so a failure can be told by the old text still being there.
class Decompress : public ::testing::Test {
protected:
    void SetUp() override {
        content = compressibleText(50000, "decoded");
        writeFile(folder.path() / "plain", content);
        compress(folder.path() / "plain", folder.path() / "staged");
        writeFile(folder.path() / "out" / "file", "the old version\n");
    }

    // The expected size is always that of the true content; tests vary the digest or the stream.
    // An error code that converts to false means success.
    std::error_code decode(const std::string& sha1, bool executable) {
        return decompressFile(fs, P(folder.path() / "staged"), P(folder.path() / "out" / "file"),
                              expected_content{content.size(), sha1}, executable);
    }

    kelmor_test::TempFolder folder;
    kelmor::filesystem::posix_filesystem fs;
    std::string content;
};

TEST_F(Decompress, ACheckedStreamReplacesTheFileWithItsExecutableBit) {
    // The order matters: the second round replaces a file that is already executable, so the bit
    // has to be cleared and not merely left unset.
    for (const bool executable : {true, false}) {
        EXPECT_FALSE(decode(SHA1::from_string(content), executable));
        EXPECT_EQ(readFile(folder.path() / "out" / "file"), content);
        struct stat info {};
        ::stat((folder / "out/file").c_str(), &info);
        EXPECT_EQ((info.st_mode & S_IXUSR) != 0, executable);
        // One entry means the file alone, with no temporary left beside it.
        EXPECT_EQ(describeTree(folder.path() / "out").size(), 1u);
    }
}

TEST_F(Decompress, AWrongDigestOrABadStreamLeavesTheOldFileAndNothingElse) {
    // This is the whole stream, and the first case uses it as it is, so the digest is the only
    // thing wrong there. The second case drops its last 30 bytes.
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
        const std::error_code ec = decode(c.sha1, true);
        ::testing::internal::GetCapturedStderr();
        // A wrong digest and a broken stream give the same error, so a caller cannot tell them
        // apart by the code.
        EXPECT_EQ(ec, std::errc::no_message_available) << c.name;
        EXPECT_EQ(readFile(folder.path() / "out" / "file"), "the old version\n") << c.name;
        EXPECT_TRUE(temporaryLeftovers(folder.path()).empty()) << c.name;
    }
}

// Without an expected_content there is neither a size nor a digest to compare with, but the result
// still replaces the old file.
TEST_F(Decompress, TheShortFormSkipsTheDigestButStillReplacesAtOnce) {
    EXPECT_FALSE(decompressFile(fs, P(folder.path() / "staged"), P(folder.path() / "out" / "file")));
    EXPECT_EQ(readFile(folder.path() / "out" / "file"), content);
    // A staged file that does not exist is reported as such, and the destination keeps what the
    // call before put there.
    EXPECT_EQ(decompressFile(fs, P(folder.path() / "missing"), P(folder.path() / "out" / "file")),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(readFile(folder.path() / "out" / "file"), content);
}

TEST_F(Decompress, AStreamThatDecodesToMoreThanTheReleaseSizeStopsAtThatSize) {
    // A small stream of zeros that declares and holds 32 MiB, for a file of 100,000 bytes.
    const std::string command = "head -c 33554432 /dev/zero | xz --format=lzma -c > '" + (folder / "staged") + "'";
    // The shell returns the status of the last command in the pipe, so this checks xz and not
    // head.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::uint64_t releaseSize = 100000;
    // The counter shows that decoding stops before the write that would pass the limit. Checking
    // the size after decoding would give the same error, but only once all 33,554,432 bytes had
    // been written.
    counting_filesystem counting;
    ::testing::internal::CaptureStderr();
    // The digest given does not belong to the zeros. The size limit has to be what ends the call,
    // and file_too_large rather than the digest's error shows that it was.
    const std::error_code ec = decompressFile(counting, P(folder.path() / "staged"), P(folder.path() / "out" / "file"),
                                              expected_content{releaseSize, SHA1::from_string(content)}, false);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ec, std::errc::file_too_large);
    EXPECT_LE(counting.written.load(), releaseSize);
    EXPECT_EQ(readFile(folder.path() / "out" / "file"), "the old version\n");
    EXPECT_TRUE(temporaryLeftovers(folder.path()).empty());
}

// A raw staged file is copied only when it holds exactly the bytes of its release entry.
TEST(PlacedCopy, IsCheckedAgainstTheReleaseEntryWhileItIsCopied) {
    const std::string released = compressibleText(200000, "released");
    std::string changed = released;
    // One bit changes and the length stays the same, so the digest alone can find the difference,
    // after all 200,000 bytes have been written.
    changed[150000] ^= 1;
    // The last field caps the bytes that may reach the disk. The longer file has 500,000 bytes but
    // may write no more than the release's 200,000, while the shorter one ends after its own 1,000
    // and then fails like a wrong digest.
    struct Case {
        const char* name;
        std::string staged;
        std::error_code result;
        std::uint64_t mostWritten;
    } cases[] = {
        {"the release's bytes", released, {}, released.size()},
        {"longer", released + std::string(300000, 'x'), std::make_error_code(std::errc::file_too_large),
         released.size()},
        {"different", changed, std::make_error_code(std::errc::no_message_available), released.size()},
        {"shorter", released.substr(0, 1000), std::make_error_code(std::errc::no_message_available), 1000},
    };
    for (const Case& c : cases) {
        kelmor_test::TempFolder folder;
        writeFile(folder.path() / "staged", c.staged);
        writeFile(folder.path() / "out" / "file", "the old version\n");
        counting_filesystem counting;
        // Placing takes two calls on one object: copy or decode fills and checks a temporary, and
        // commit renames it over the destination.
        placed_file placed(P(folder.path() / "out" / "file"));
        std::error_code ec = placed.copy(counting, P(folder.path() / "staged"),
                                         expected_content{released.size(), SHA1::from_string(released)}, false);
        // Commit runs only after a successful copy; otherwise unchecked bytes could replace the
        // old file.
        if (!ec) ec = placed.commit(counting);
        EXPECT_EQ(ec, c.result) << c.name;
        EXPECT_LE(counting.written.load(), c.mostWritten) << c.name;
        EXPECT_EQ(readFile(folder.path() / "out" / "file"), c.result ? "the old version\n" : released) << c.name;
        // placed is still alive here, so a failed copy must have removed its temporary itself and
        // not left that to the destructor.
        EXPECT_TRUE(temporaryLeftovers(folder.path()).empty()) << c.name;
    }
}

// The temporary beside a long name is shortened, so every name the disk takes can be placed.
TEST(PlacedNames, UpTo255BytesAreDecodedAndCopiedIntoPlace) {
    const std::string bytes = compressibleText(5000, "long");
    kelmor_test::TempFolder folder;
    writeFile(folder.path() / "raw", bytes);
    compress(folder.path() / "raw", folder.path() / "lzma");
    const expected_content expected{bytes.size(), SHA1::from_string(bytes)};
    kelmor::filesystem::posix_filesystem fs;
    // A name of 255 bytes is the longest that common Linux file systems take, so appending
    // anything to it for the temporary would make the open fail.
    for (const std::size_t length : {238u, 250u, 255u}) {
        for (const bool lzma : {false, true}) {
            // A different letter for each form keeps the two destinations of one length apart, so
            // each round replaces its own old file.
            const fs::path destination = folder.path() / "out" / std::string(length, lzma ? 'z' : 'r');
            writeFile(destination, "the old version\n");
            placed_file placed(P(destination));
            const path source = P(folder.path() / (lzma ? "lzma" : "raw"));
            // Both forms get the same size and digest, those of the decoded bytes, not of the
            // compressed file.
            std::error_code ec =
                lzma ? placed.decode(fs, source, expected, false) : placed.copy(fs, source, expected, false);
            if (!ec) ec = placed.commit(fs);
            EXPECT_FALSE(ec) << length << (lzma ? " lzma: " : " raw: ") << ec.message();
            EXPECT_EQ(readFile(destination), bytes) << length << (lzma ? " lzma" : " raw");
        }
    }
    // Checked after all six rounds and over the whole folder, so a temporary left by any of them
    // is found.
    EXPECT_TRUE(temporaryLeftovers(folder.path()).empty());
}

}  // namespace
}  // namespace update_test
