/*
 * Checks a SHA-1 class against published digests and against sha1sum and openssl run on the same
 * bytes. The parameterized tests build the hash around one given compression function, so the
 * portable and the hardware path must pass the same cases. The remaining tests use the default
 * hash through its string, stream and file entry points, and cover unreadable files and a message
 * whose bit count exceeds 32 bits.
 */
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "oracle_tools.h"

namespace {

using util::sha1::CompressFunction;

struct Backend {
    const char* name;
    CompressFunction compress;
    bool available;
};

void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

std::vector<Backend> backends() {
    // The hardware function is listed on every machine but only its address is taken here. Where
    // the CPU lacks support its tests show up as skipped and do not vanish from the list.
    return {{"portable", util::sha1::compress_portable, true},
            {"hardware", util::sha1::compress_hardware, util::sha1::hardware_available()}};
}

class Sha1Backend : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!GetParam().available) GTEST_SKIP() << "this CPU has no SHA extensions";
    }
    SHA1 make() const { return SHA1(GetParam().compress); }

    std::string digest_whole(const std::string& bytes) const {
        SHA1 hash = make();
        hash.update(bytes.data(), bytes.size());
        return hash.final();
    }

    // Feeds the bytes in pieces drawn from `next_piece` (which may give 0).
    template <typename NextPiece>
    std::string digest_in_pieces(const std::string& bytes, NextPiece next_piece) const {
        SHA1 hash = make();
        std::size_t at = 0;
        // An empty message never enters the loop, so final() is then called without any update()
        // before it.
        while (at < bytes.size()) {
            const std::size_t piece = std::min(next_piece(), bytes.size() - at);
            hash.update(bytes.data() + at, piece);
            at += piece;
        }
        return hash.final();
    }
};

// The first 40 characters of a tool's output line are the digest.
std::string tool_digest(const std::string& output) { return output.substr(0, 40); }

std::string openssl_digest(const std::string& path) {
    // "SHA1(path)= digest" or "SHA1(stdin)= digest", depending on the version; the digest ends the line.
    const std::string output = oracle::run("openssl dgst -sha1 -r " + oracle::quoted(path));
    // With -r openssl prints the digest first, as sha1sum does, so the same cut works for both.
    return tool_digest(output);
}

TEST_P(Sha1Backend, StandardMessagesGiveTheirPublishedDigests) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
         "mnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
    };
    for (const auto& c : cases) EXPECT_EQ(digest_whole(c.message), c.digest) << '"' << c.message << '"';
}

TEST_P(Sha1Backend, MatchesSha1sumAndOpensslAtEveryPaddingBoundary) {
    if (!oracle::have_tool("sha1sum") || !oracle::have_tool("openssl")) GTEST_SKIP() << "sha1sum or openssl missing";
    oracle::TempDir dir;
    // One generator serves all lengths, so each length is cut differently, yet the fixed seed
    // makes a failure repeatable.
    std::mt19937 pieces(7);
    // Padding adds one marker byte and an 8-byte length, and blocks are 64 bytes. 55 + 1 + 8 = 64
    // still fits one block while 56 needs a second; 119 and 120 are the same border one block
    // later.
    const std::size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000000};
    for (std::size_t length : lengths) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string bytes = oracle::random_bytes(length, static_cast<std::uint32_t>(length) + 1);
        const std::string path = dir.file("input");
        oracle::write_file(path, bytes);

        const std::string expected = tool_digest(oracle::run("sha1sum " + oracle::quoted(path)));
        // Without a usable reference digest each comparison below would fail for the wrong reason,
        // so the test stops here.
        ASSERT_EQ(expected.size(), 40u);
        EXPECT_EQ(openssl_digest(path), expected);

        EXPECT_EQ(digest_whole(bytes), expected);
        // One byte below, exactly at and one byte above a block, plus the extremes of single bytes
        // and many blocks at once.
        for (std::size_t fixed : {1, 63, 64, 65, 4096}) {
            EXPECT_EQ(digest_in_pieces(bytes, [fixed] { return fixed; }), expected) << "pieces of " << fixed;
        }
        EXPECT_EQ(digest_in_pieces(bytes, [&pieces] { return std::size_t(pieces() % 300); }), expected)
            << "random pieces";
    }
}

TEST_P(Sha1Backend, FinalStartsANewMessage) {
    SHA1 hash = make();
    hash.update(std::string("abc"));
    EXPECT_EQ(hash.final(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // No update() came in between, so this must be the digest of the empty message.
    EXPECT_EQ(hash.final(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // 100 bytes are one full block and 36 left over, so a reset that kept the running state, the
    // buffered rest or the length would spoil the next digest.
    hash.update(std::string(100, 'x'));
    hash.final();
    hash.update(std::string("abc"));
    EXPECT_EQ(hash.final(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

INSTANTIATE_TEST_SUITE_P(AllPaths, Sha1Backend, testing::ValuesIn(backends()),
                         [](const testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

TEST(Sha1, EntryPointsAgreeOnTheSameBytes) {
    const std::string bytes = oracle::random_bytes(300000, 3);
    const std::string expected = SHA1::from_string(bytes);

    EXPECT_EQ(sha1(bytes), expected);

    std::istringstream stream(bytes);
    EXPECT_EQ(SHA1::from_stream(stream), expected);

    SHA1 mixed;
    // The parts are 10, 200000 and 89990 bytes, together 300000. The first 10 leave a block partly
    // filled, so the stream update has to continue in the middle of it.
    mixed.update(bytes.substr(0, 10));
    std::istringstream middle(bytes.substr(10, 200000));
    mixed.update(middle);
    mixed.update(nullptr, 5);                // ignored
    mixed.update(bytes.data() + 200010, 0);  // ignored
    mixed.update(bytes.data() + 200010, bytes.size() - 200010);
    EXPECT_EQ(mixed.final(), expected);

    oracle::TempDir dir;
    oracle::write_file(dir.file("data"), bytes);
    EXPECT_EQ(SHA1::from_file(dir.file("data")), expected);
    oracle::write_file(dir.file("empty"), "");
    EXPECT_EQ(SHA1::from_file(dir.file("empty")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, FileThatCannotBeReadGivesNoDigest) {
    oracle::TempDir dir;
    // An empty string marks failure and cannot be mistaken for an empty file, which has a digest
    // of 40 characters.
    EXPECT_EQ(SHA1::from_file(dir.file("missing")), "");
    // A folder opens as a stream on this platform but its bytes cannot be read.
    EXPECT_EQ(SHA1::from_file(dir.file("")), "");
}

TEST(Sha1, FileWithoutReadPermissionGivesNoDigest) {
    oracle::TempDir dir;
    const std::string path = dir.file("secret");
    oracle::write_file(path, "content");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(SHA1::from_file(path), "");
        return;
    }
    // Root reads any file, so the refusal is checked from a child running as an unprivileged user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group must change first: after setuid() the process no longer has the right to
        // change it.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(!dropped ? 2 : SHA1::from_file(path).empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status below has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a digest was returned, 2: could not drop privileges";
}

// Past 512 MiB the bit count needs the high word of the length field.
TEST(Sha1, MessageLongerThan512MiBMatchesSha1sum) {
    if (!oracle::have_tool("sha1sum")) GTEST_SKIP() << "sha1sum missing";
    oracle::TempDir dir;
    const std::string pattern = oracle::random_bytes(1 << 20, 11);
    // 536871912 bytes are 4294975296 bits, which is 2^32 + 8000: the high word becomes 1 and the
    // low word 8000.
    const std::size_t total = (std::size_t(512) << 20) + 1000;

    const std::string digest_path = dir.file("digest");
    // The tool reads the message from the pipe while the hash gets the same pieces, so neither a
    // file nor a buffer of that size is needed; one 1 MiB pattern is sent over and over.
    FILE* tool = ::popen(("sha1sum > " + oracle::quoted(digest_path)).c_str(), "w");
    ASSERT_NE(tool, nullptr);
    SHA1 hash;
    for (std::size_t sent = 0; sent < total;) {
        const std::size_t piece = std::min(pattern.size(), total - sent);
        hash.update(pattern.data(), piece);
        ASSERT_EQ(std::fwrite(pattern.data(), 1, piece, tool), piece);
        sent += piece;
    }
    // pclose() waits for the tool to end, so the digest file is complete before it is read.
    ASSERT_EQ(::pclose(tool), 0);
    EXPECT_EQ(hash.final(), tool_digest(oracle::read_file(digest_path)));
}

}  // namespace
