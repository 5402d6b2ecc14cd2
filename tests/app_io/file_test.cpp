/*
 * Exercises `File` against a real temporary folder: what kind an entry is, making and removing
 * folders, stream writing, copying, moving and resolving paths. Each test sets the scene with
 * `std::filesystem` and plain streams, acts through `File`, then checks the disk again without it,
 * so a mistake in `File` cannot hide itself. The copy tests share one rule: a copy that fails
 * leaves the old destination as it was. Tests that need a special device or mount skip themselves
 * where it is lacking.
 */
#include "application/io/File.h"

#include "common/src/utils/RecordSink.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace stdfs = std::filesystem;
using kelmor_test::LogCapture;
using kelmor::filesystem::path;
using kelmor_test::TempFolder;

namespace {

path at(const std::string& text) { return path::fromUnixyPath(text); }

// Gives an empty string for a missing file as well as for an empty one, so tests that must tell
// them apart also ask `stdfs::exists`.
std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const std::string& file, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next line runs.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class FileTest : public ::testing::Test {
protected:
    std::string p(const std::string& name) const { return folder / name; }
    TempFolder folder;
};

// A link exists but counts as neither file nor directory, whatever it points to.
TEST_F(FileTest, KindsDoNotFollowLinks) {
    writeText(p("file"), "x");
    stdfs::create_directory(p("dir"));
    stdfs::create_symlink(p("file"), p("link-to-file"));
    stdfs::create_directory_symlink(p("dir"), p("link-to-dir"));
    stdfs::create_symlink(p("nowhere"), p("dangling"));
    struct Case { const char* name; bool exist, isFile, isDirectory; };
    const Case cases[] = {
        {"file", true, true, false},
        {"dir", true, false, true},
        {"link-to-file", true, false, false},
        {"link-to-dir", true, false, false},
        {"missing", false, false, false},
    };
    for (const auto& c : cases) {
        const File file(at(p(c.name)));
        EXPECT_EQ(file.exist(), c.exist) << c.name;
        EXPECT_EQ(file.isFile(), c.isFile) << c.name;
        EXPECT_EQ(file.isDirectory(), c.isDirectory) << c.name;
    }
    EXPECT_FALSE(File(at(p("dangling"))).isFile());
}

TEST_F(FileTest, JoinedConstructionAndCopies) {
    const File dir(at("/base/dir"));
    EXPECT_EQ(File(dir, at("sub/leaf")).getPath().toUnixyPath(), "/base/dir/sub/leaf");
    // An absolute second path replaces the base instead of being appended to it.
    EXPECT_EQ(File(dir, at("/elsewhere/leaf")).getPath().toUnixyPath(), "/elsewhere/leaf");
    EXPECT_EQ(File(dir).getPath().toUnixyPath(), "/base/dir");
}

TEST_F(FileTest, MakingFolders) {
    stdfs::create_directory(p("existing"));
    writeText(p("existing/keep"), "kept");
    // A folder that is already there counts as success, and its contents must survive.
    EXPECT_TRUE(File(at(p("existing"))).mkDir());
    EXPECT_TRUE(File(at(p("existing"))).mkDirs());
    EXPECT_EQ(contents(p("existing/keep")), "kept");

    // `mkDir` makes the last level only. This runs before `mkDirs`, which creates the parent and
    // would make the check meaningless.
    EXPECT_FALSE(File(at(p("missing/child"))).mkDir());
    EXPECT_FALSE(stdfs::exists(p("missing")));
    EXPECT_TRUE(File(at(p("missing/child"))).mkDirs());
    EXPECT_TRUE(stdfs::is_directory(p("missing/child")));
    EXPECT_TRUE(File(at(p("single"))).mkDir());
    EXPECT_TRUE(stdfs::is_directory(p("single")));

    writeText(p("plain"), "x");
    // A plain file in the way is a failure, unlike an existing folder.
    EXPECT_FALSE(File(at(p("plain"))).mkDir());
}

TEST_F(FileTest, RemoveTakesTreesAndLinksButNotLinkTargets) {
    stdfs::create_directories(p("tree/a/b"));
    writeText(p("tree/a/b/f"), "x");
    stdfs::create_directory(p("outside"));
    writeText(p("outside/precious"), "keep");
    // The link sits inside the tree to be removed, so a removal that followed it would delete
    // `outside/precious`.
    stdfs::create_directory_symlink(p("outside"), p("tree/a/link"));
    EXPECT_TRUE(File(at(p("tree"))).remove());
    EXPECT_FALSE(stdfs::exists(p("tree")));
    EXPECT_EQ(contents(p("outside/precious")), "keep");
    // Removing what is not there succeeds, as the wanted state already holds.
    EXPECT_TRUE(File(at(p("never-there"))).remove());
}

TEST_F(FileTest, WritingThroughTheStream) {
    File file(at(p("out.bin")));
    ASSERT_TRUE(file.openFile(std::ios::out | std::ios::binary | std::ios::trunc));
    // The explicit length keeps the zero byte; without it the string would end after "a".
    const std::string bytes("a\0b\nc", 5);
    file.write(bytes.data(), bytes.size());
    file.flush();
    // Read while the stream is still open, so it is `flush`, not `close`, that must have delivered
    // the bytes.
    EXPECT_EQ(contents(p("out.bin")), bytes);
    file.close();

    stdfs::create_directory(p("dir"));
    File dir(at(p("dir")));
    EXPECT_FALSE(dir.openFile(std::ios::out));
    dir.write("x", 1);  // ignored for a directory
    dir.flush();

    File lost(at(p("missing/out.txt")));
    // A true result does not prove that the file could be opened: with the folder missing, the
    // later writes vanish without an error.
    EXPECT_TRUE(lost.openFile(std::ios::out));
    lost.write("gone", 4);
    lost.flush();
    lost.close();
    EXPECT_FALSE(stdfs::exists(p("missing")));
}

TEST_F(FileTest, CopyKeepsEveryByte) {
    std::string bytes;
    // Since 7 is odd, the values run through all 256 bytes before repeating: 0, 7, 14 up to 252 at
    // i = 36, then 259, which wraps to 3. Zero bytes and line ends are thus included.
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
    writeText(p("source"), bytes);
    writeText(p("target"), "old and longer than nothing");
    EXPECT_TRUE(File(at(p("source"))).copy(at(p("target"))));
    EXPECT_EQ(contents(p("target")), bytes);
}

TEST_F(FileTest, CopyOfAnEmptySourceMakesAnEmptyFile) {
    writeText(p("empty"), "");
    // The old contents show that the destination is emptied even when there are no bytes to copy.
    writeText(p("target"), "previous contents");
    EXPECT_TRUE(File(at(p("empty"))).copy(at(p("target"))));
    EXPECT_TRUE(stdfs::exists(p("target")));
    EXPECT_EQ(stdfs::file_size(p("target")), 0u);
    EXPECT_TRUE(File(at(p("empty"))).copy(at(p("fresh"))));
    EXPECT_TRUE(stdfs::exists(p("fresh")));
}

TEST_F(FileTest, CopyFromAnUnusableSourceLeavesTheDestinationAlone) {
    stdfs::create_directory(p("folder"));
    for (const char* source : {"missing", "folder"}) {
        // Written anew for each source, so one round cannot affect the next.
        writeText(p("target"), "precious");
        EXPECT_FALSE(File(at(p(source))).copy(at(p("target")))) << source;
        EXPECT_EQ(contents(p("target")), "precious") << source;
        EXPECT_FALSE(File(at(p(source))).copy(at(p("not-created")))) << source;
        EXPECT_FALSE(stdfs::exists(p("not-created"))) << source;
    }
}

TEST_F(FileTest, CopyOntoItselfFailsAndKeepsTheData) {
    writeText(p("only-copy"), "precious");
    stdfs::create_symlink(p("only-copy"), p("link"));
    // A hard link has its own path but shares the file's data, so comparing paths, even resolved
    // ones, would not reveal that source and destination are the same file.
    stdfs::create_hard_link(p("only-copy"), p("hard-link"));
    for (const char* destination : {"only-copy", "link", "hard-link"}) {
        EXPECT_FALSE(File(at(p("only-copy"))).copy(at(p(destination)))) << destination;
        EXPECT_EQ(contents(p("only-copy")), "precious") << destination;
    }
}

TEST_F(FileTest, CopyIntoAMissingFolderFails) {
    writeText(p("source"), "data");
    EXPECT_FALSE(File(at(p("source"))).copy(at(p("missing/target"))));
}

TEST_F(FileTest, CopyThatCannotBeWrittenOutFails) {
    // /dev/full accepts the open and refuses the bytes; the device itself is never replaced.
    if (!stdfs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    writeText(p("source"), std::string(100, 'x'));
    // A hundred bytes fit in a usual stream buffer, so the refusal may show only when the data is
    // flushed or closed; the copy must report that too.
    EXPECT_FALSE(File(at(p("source"))).copy(at("/dev/full")));
    EXPECT_TRUE(stdfs::is_character_file("/dev/full"));
}

// The names in a folder, so that a test sees whether a copy left anything behind.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so sorting makes the comparison repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileTest, CopyFromASourceThatFailsToReadFailsAndLeavesTheDestinationAlone) {
    // It opens, but reading its first byte (address 0 of this process) fails.
    const std::string unreadable = "/proc/self/mem";
    if (!std::ifstream(unreadable).is_open()) GTEST_SKIP() << "no " << unreadable;
    writeText(p("target"), "precious");
    EXPECT_FALSE(File(at(unreadable)).copy(at(p("target"))));
    EXPECT_EQ(contents(p("target")), "precious");
    EXPECT_FALSE(File(at(unreadable)).copy(at(p("fresh"))));
    // Listing the whole folder also catches a partial or temporary file under an unexpected name.
    EXPECT_EQ(namesIn(folder.path().string()), std::vector<std::string>{"target"});
}

TEST_F(FileTest, CopyOntoAFullDiskFailsAndLeavesTheDestinationAlone) {
    const std::string small = p("small");
    stdfs::create_directory(small);
    // Mounting usually needs special rights, so a refusal skips the test instead of failing it.
    if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs";
    // Unmounts on each way out of the test body. As a local it is destroyed before the fixture's
    // `folder`, so the mount is gone when the temporary folder is cleaned up.
    struct Unmount {
        const std::string& at;
        ~Unmount() { EXPECT_EQ(std::system(("umount '" + at + "'").c_str()), 0); }
    } unmount{small};
    writeText(small + "/target", "precious");
    // 1 << 20 is 1,048,576 bytes, sixteen times the 65,536 that the mount holds, so the space runs
    // out partway through.
    writeText(p("source"), std::string(1 << 20, 'x'));
    EXPECT_FALSE(File(at(p("source"))).copy(at(small + "/target")));
    EXPECT_EQ(contents(small + "/target"), "precious");
    EXPECT_EQ(namesIn(small), std::vector<std::string>{"target"});
}

TEST_F(FileTest, CopyReplacesALinkAtTheDestinationAndKeepsTheExecutableFlag) {
    writeText(p("source"), "new");
    writeText(p("elsewhere"), "not mine");
    stdfs::create_symlink(p("elsewhere"), p("link"));
    // The copy takes the place of the link itself; writing through it would have changed
    // `elsewhere`.
    EXPECT_TRUE(File(at(p("source"))).copy(at(p("link"))));
    EXPECT_FALSE(stdfs::is_symlink(p("link")));
    EXPECT_EQ(contents(p("link")), "new");
    EXPECT_EQ(contents(p("elsewhere")), "not mine");

    writeText(p("tool"), "old");
    stdfs::permissions(p("tool"), stdfs::perms(0755));
    EXPECT_TRUE(File(at(p("source"))).copy(at(p("tool"))));
    EXPECT_EQ(contents(p("tool")), "new");
    // The source was not made executable, so the flag can only come from the file that was
    // replaced.
    EXPECT_NE(stdfs::status(p("tool")).permissions() & stdfs::perms::owner_exec, stdfs::perms::none);
    EXPECT_EQ(stdfs::status(p("elsewhere")).permissions() & stdfs::perms::owner_exec, stdfs::perms::none);
}

TEST_F(FileTest, MoveIsARename) {
    LogCapture log;
    writeText(p("from"), "moved");
    EXPECT_TRUE(File(at(p("from"))).move(at(p("to"))));
    EXPECT_FALSE(stdfs::exists(p("from")));
    EXPECT_EQ(contents(p("to")), "moved");

    EXPECT_FALSE(File(at(p("missing"))).move(at(p("elsewhere"))));
    EXPECT_FALSE(File(at(p("to"))).move(at(p("no-folder/to"))));
    // These failures stay out of the log under this wording, which the next test expects for a
    // move between devices.
    EXPECT_TRUE(log.containing("Cannot move").empty());
}

TEST_F(FileTest, MoveAcrossDevicesFailsWithAMessage) {
    struct stat here {}, shm {};
    // A rename works only within one file system, so the test needs two folders whose device
    // numbers differ.
    if (stat("/dev/shm", &shm) != 0 || stat(folder.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "needs /dev/shm on another device than the temporary folder";
    }
    // Borrows the temporary folder's name to avoid clashing with other entries in the shared
    // folder.
    const std::string target = "/dev/shm/" + folder.path().filename().string() + "-moved";
    LogCapture log;
    writeText(p("from"), "stays");
    EXPECT_FALSE(File(at(p("from"))).move(at(target)));
    EXPECT_EQ(contents(p("from")), "stays");
    EXPECT_FALSE(stdfs::exists(target));
    const auto lines = log.containing("Cannot move " + p("from") + " because it is on a different device than " + target);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("[Error: ", 0), 0u) << lines[0];

    auto crumbs = sentry::keepingSink()->event().breadcrumbs["values"];
    ASSERT_FALSE(crumbs.empty());
    // The same message must also reach the event's breadcrumbs. Only the last is examined, as
    // earlier activity in the process may have left others.
    const auto& crumb = crumbs.back();
    EXPECT_NE(crumb.message.find("Cannot move " + p("from") + " because it is on a different device than " + target),
              std::string::npos)
        << crumb.message;
    EXPECT_EQ(static_cast<const std::string&>(crumb.level), "error");
    EXPECT_EQ(static_cast<const std::string&>(crumb.category), "update");
}

TEST_F(FileTest, AbsolutePathResolvesOrGivesThePathBack) {
    stdfs::create_directory(p("real"));
    stdfs::create_directory_symlink(p("real"), p("link"));
    // Resolved first because the temporary folder may itself lie behind a link.
    const std::string real = stdfs::canonical(p("real")).string();
    // The link leads to `real`, `..` goes back to its parent, and the second `link/.` ends at
    // `real` again.
    EXPECT_EQ(File(at(p("link/../link/."))).getAbsolutePath().toUnixyPath(), real);
    const auto relative = stdfs::relative(p("real"), stdfs::current_path()).string();
    EXPECT_EQ(File(at(relative)).getAbsolutePath().toUnixyPath(), real);
    // Nothing to resolve: the path itself comes back.
    EXPECT_EQ(File(at("missing/leaf")).getAbsolutePath().toUnixyPath(), "missing/leaf");
}

} // namespace
