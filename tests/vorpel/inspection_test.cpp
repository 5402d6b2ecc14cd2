/*
 * Builds small trees on disk, has them turned into a release by the inspection functions, and
 * compares the files, links, directories, validity and stderr text that come back. Most tests go
 * through the `inspect` helpers, which bundle one run's release, error code and captured messages.
 * The persistent-cache and left-out-entries tests call their own entry points directly. Each test
 * works in a temporary folder of its own, so no tree or cache file is shared between them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/src/vorpel/Release.h"
#include "filesystem/posix_filesystem.h"
#include "inspection_tree.h"
#include "util/SHA1.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;
using testing::randomBytes;
using testing::toPath;
using testing::writeFile;

// What one inspection yields. The three parts are kept apart because they vary independently: a
// FIFO makes the release invalid and prints a message while `ec` stays clear.
struct inspected {
    release r;
    std::error_code ec;
    std::string errors;
};

// Takes the filesystem as a parameter so that a test can put a misbehaving one in place.
// googletest allows one stderr capture at a time, so this must not be called while another capture
// is open.
inspected inspect(kelmor::filesystem::base_filesystem& fs, const path& root) {
    inspected result;
    ::testing::internal::CaptureStderr();
    result.r = release::fromInspectedFolder(fs, root, result.ec);
    result.errors = ::testing::internal::GetCapturedStderr();
    return result;
}

inspected inspect(const path& root) {
    kelmor::filesystem::posix_filesystem fs;
    return inspect(fs, root);
}

TEST(Inspection, ARealTreeIsDescribedAsSha1sumSeesIt) {
    kelmor_test::TempFolder folder;
    const auto& root = folder.path();
    writeFile(root / "bin" / "run", "#!/bin/sh\necho hi\n", true);
    // 3 MiB + 17 bytes is no multiple of SHA-1's 64-byte block, so the digest also covers a partly
    // filled last block.
    writeFile(root / "bin" / "data.bin", randomBytes(3 * 1024 * 1024 + 17, 1));
    writeFile(root / "lib" / "v1" / "core.dylib", randomBytes(70000, 2));
    writeFile(root / "lib" / "v1" / "same.dylib", randomBytes(70000, 2));
    writeFile(root / "empty", "");
    writeFile(root / "name with blanks", "x");
    for (int i = 0; i < 40; ++i) writeFile(root / "many" / std::to_string(i), randomBytes(static_cast<std::size_t>(i * 97), i));
    std::filesystem::create_directories(root / "share" / "empty-folder");
    std::filesystem::create_directory_symlink("v1", root / "lib" / "current");
    std::filesystem::create_symlink("../bin/run", root / "lib" / "run-link");
    std::filesystem::create_symlink("nowhere", root / "dangling");

    const inspected got = inspect(toPath(root));
    EXPECT_EQ(got.errors, "");
    EXPECT_FALSE(got.ec);
    ASSERT_TRUE(got.r.valid);

    const auto expected = testing::sha1sumOf(root);
    // Six files written by name plus the 40 in "many" make 46; the three symbolic links are not
    // counted. Adding a file to the tree means changing this number.
    ASSERT_EQ(expected.size(), 46u);
    std::map<std::string, std::string> digests;
    for (const auto& [file, entry] : got.r.files) {
        // Rekeyed by plain text so that the whole maps can be compared below: a file missing from
        // the release fails the test just as an extra one or a wrong digest does.
        digests[file.toUnixyPath()] = entry.sha1;
        EXPECT_EQ(entry.size, std::filesystem::file_size(root / file.toUnixyPath())) << file;
        EXPECT_EQ(entry.executable, file.toUnixyPath() == "bin/run") << file;
    }
    EXPECT_EQ(digests, expected);
    EXPECT_EQ(got.r.files.at(path::fromUnixyPath("empty")).sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");

    // Links are recorded with their content and never walked through.
    EXPECT_EQ(got.r.links, (std::map<path, path, kelmor::filesystem::fast_path_compare>{
                               {path::fromUnixyPath("lib/current"), path::fromUnixyPath("v1")},
                               {path::fromUnixyPath("lib/run-link"), path::fromUnixyPath("../bin/run")},
                               {path::fromUnixyPath("dangling"), path::fromUnixyPath("nowhere")}}));
    // The root itself is not listed, and neither is lib/current, which points to a directory but
    // counts as a link. A folder without files still appears.
    EXPECT_EQ(got.r.directories,
              (release::path_set{path::fromUnixyPath("bin"), path::fromUnixyPath("lib"), path::fromUnixyPath("lib/v1"),
                                 path::fromUnixyPath("many"), path::fromUnixyPath("share"),
                                 path::fromUnixyPath("share/empty-folder")}));
    EXPECT_TRUE(got.r.sources.empty());
}

TEST(Inspection, AnEmptyFolderIsAnEmptyValidRelease) {
    kelmor_test::TempFolder folder;
    const inspected got = inspect(toPath(folder.path()));
    EXPECT_TRUE(got.r.valid);
    EXPECT_TRUE(got.r.files.empty() && got.r.directories.empty() && got.r.links.empty());
}

TEST(Inspection, AMissingRootIsInvalidWithTheSystemsMessage) {
    kelmor_test::TempFolder folder;
    const path root = toPath(folder.path() / "absent");
    const inspected got = inspect(root);
    EXPECT_FALSE(got.r.valid);
    EXPECT_EQ(got.ec, std::errc::no_such_file_or_directory);
    EXPECT_EQ(got.errors, "Failed to iterate over the " + root.toUnixyPath() + " directory: " +
                              std::generic_category().message(ENOENT) + "\n");
}

TEST(Inspection, AFifoStopsTheWalkButKeepsWhatWasHashed) {
    kelmor_test::TempFolder folder;
    writeFile(folder.path() / "a" / "file", "content");
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so the
    // entry has to be recognised by its kind before any attempt to hash it.
    ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0644), 0);
    const inspected got = inspect(toPath(folder.path()));
    EXPECT_FALSE(got.r.valid);
    EXPECT_FALSE(got.ec);  // an unhandled kind is not a walk error
    EXPECT_EQ(got.errors, (folder.path() / "pipe").string() + " is something we can't handle yet\n");
    // A loop instead of a lookup, because directory order is unspecified: the pipe may be met
    // before "a/file" is reached, and then the map may be empty.
    for (const auto& [file, entry] : got.r.files) EXPECT_EQ(entry.sha1, "040f06fd774092478d450774f5ba30c5da78acc8");
}

// Deletes a file right after it has been measured, as an update of the folder by someone else
// would: the walk has seen it, the hashing cannot read it.
class vanishing_filesystem : public kelmor::filesystem::posix_filesystem {
public:
    explicit vanishing_filesystem(std::string name) : name_(std::move(name)) {}
    // Measures first and deletes afterwards, so the caller gets the true size (9 bytes for "soon
    // gone") and no error; the failure shows up only when the content is read. The
    // using-declaration below keeps the base's other overloads visible, which this override would
    // hide.
    std::uint64_t file_size(const path& p, std::error_code& ec) const override {
        const std::uint64_t size = posix_filesystem::file_size(p, ec);
        if (!p.components.empty() && p.components.back() == name_) std::filesystem::remove(p.toUnixyPath());
        return size;
    }
    using posix_filesystem::file_size;

private:
    std::string name_;
};

TEST(Inspection, AFileThatCannotBeReadFailsTheInspection) {
    kelmor_test::TempFolder folder;
    writeFile(folder.path() / "kept", "content");
    writeFile(folder.path() / "gone", "soon gone");
    vanishing_filesystem fs("gone");
    const inspected got = inspect(fs, toPath(folder.path()));
    EXPECT_FALSE(got.r.valid);
    EXPECT_EQ(got.errors, "could not read " + (folder.path() / "gone").string() + " to hash it\n");
    // Never the digest of empty input in its place.
    EXPECT_EQ(got.r.files.count(path::fromUnixyPath("gone")), 0u);
    // One unreadable file makes the release invalid but does not discard the entries of the
    // others.
    EXPECT_EQ(got.r.files.count(path::fromUnixyPath("kept")), 1u);
}

TEST(Inspection, ThePersistentCacheSparesUnchangedFiles) {
    kelmor_test::TempFolder folder;
    const auto tree = folder.path() / "tree";
    writeFile(tree / "stable", "first");
    writeFile(tree / "touched", "first");
    // Kept beside the tree, not in it, or the second inspection would find the cache file as an
    // additional entry.
    const path cacheFile = toPath(folder.path() / "sha1.cache");
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    const release before = release::fromInspectedFolderWithPersistentCache(fs, toPath(tree), cacheFile, ec);
    ASSERT_TRUE(before.valid);
    ASSERT_TRUE(std::filesystem::exists(cacheFile.toUnixyPath()));

    // Same size, same time: only the cache can still report the old digest.
    const auto stableTime = std::filesystem::last_write_time(tree / "stable");
    // "first" and "other" are both 5 bytes long, so the size gives nothing away. Writing changes
    // the modification time, which is why it was read beforehand and is put back next.
    writeFile(tree / "stable", "other");
    std::filesystem::last_write_time(tree / "stable", stableTime);
    writeFile(tree / "touched", "other");
    // Set explicitly, since a rewrite this soon after the first could end up with the same
    // timestamp on a filesystem with coarse times.
    std::filesystem::last_write_time(tree / "touched", stableTime + std::chrono::seconds(5));

    const release after = release::fromInspectedFolderWithPersistentCache(fs, toPath(tree), cacheFile, ec);
    ASSERT_TRUE(after.valid);
    EXPECT_EQ(after.files.at(path::fromUnixyPath("stable")).sha1, before.files.at(path::fromUnixyPath("stable")).sha1);
    EXPECT_EQ(after.files.at(path::fromUnixyPath("touched")).sha1, SHA1::from_string("other"));
    // The in-memory form starts afresh every time.
    EXPECT_EQ(inspect(toPath(tree)).r.files.at(path::fromUnixyPath("stable")).sha1, SHA1::from_string("other"));
}

TEST(Inspection, LeftOutEntriesAreNeitherReadNorRecorded) {
    kelmor_test::TempFolder folder;
    const auto& root = folder.path();
    writeFile(root / "Contents" / "MacOS" / "run", "code", true);
    writeFile(root / "Contents" / "data" / "saves" / "world.dat", "the user's");
    // Inside the left-out folder: what would stop the walk were it read.
    ASSERT_EQ(::mkfifo((root / "Contents" / "data" / "pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("/elsewhere", root / "Contents" / "cache");
    // Shares its leading text with the left-out "Contents/data", so matching by string prefix
    // instead of by whole path components would wrongly drop it.
    writeFile(root / "Contents" / "data2", "beside it");

    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    std::string finding;
    ::testing::internal::CaptureStderr();
    const release r = release::fromInspectedFolder(
        fs, toPath(root), release::path_set{path::fromUnixyPath("Contents/data"), path::fromUnixyPath("Contents/cache")},
        ec, finding);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(r.valid);
    EXPECT_FALSE(ec);
    std::vector<std::string> files;
    for (const auto& [file, entry] : r.files) files.push_back(file.toUnixyPath());
    // Listed in the iteration order of `r.files`, which is not byte order: 'M' (0x4d) would come
    // before 'd' (0x64).
    EXPECT_EQ(files, (std::vector<std::string>{"Contents/data2", "Contents/MacOS/run"}));
    EXPECT_TRUE(r.links.empty());
    // The left-out folder is absent itself, not merely emptied.
    EXPECT_EQ(r.directories,
              (release::path_set{path::fromUnixyPath("Contents"), path::fromUnixyPath("Contents/MacOS")}));
}

}  // namespace
}  // namespace vorpel
