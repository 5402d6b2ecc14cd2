// The temporary and staging folders an update keeps checked downloads in must be the user's own,
// and a full disk under either the staging folder or the component fails the update cleanly.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "application/tasks/StagingGuard.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

// Uses lstat, so a link would show its own mode and not that of its target. The mask 07777 keeps
// the set-id and sticky bits, so a comparison with 0700 also demands that those are clear. If
// lstat fails, the zeroed structure gives 0.
mode_t modeOf(const fs::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 07777;
}

class StagingFolder : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        writeFile(work() / "tree" / "file.txt", "content\n");
        entry = release(work() / "tree", "1.0");
    }
    UpdateEntry entry;
};

TEST_F(StagingFolder, MissingFoldersAreCreatedForTheUserAlone) {
    const RunRecord record = run(entry);
    ASSERT_TRUE(record.result);
    EXPECT_EQ(modeOf(temporary()), 0700u);
    // The lock lies in the temporary folder, beside the staging folder and not inside it, so it
    // can outlast the staging folder. Here only the nine permission bits are compared.
    EXPECT_EQ(modeOf(temporary() / "VorpelStaging.lock") & 0777, 0600u);
}

struct UnsafeFolder {
    const char* name;
    bool stagingItself;  // else the temporary folder
    const char* make;    // "link", "foreign", "shared"
    const char* words;
};

// Takes the release from StagingFolder and one row of the table per test. Each row spoils one
// property of one folder and leaves the other folder acceptable.
class UnsafeFolders : public StagingFolder, public ::testing::WithParamInterface<UnsafeFolder> {};

TEST_P(UnsafeFolders, AreRefusedBeforeAnythingIsFetchedIntoThem) {
    const UnsafeFolder& unsafe = GetParam();
    const fs::path folder = unsafe.stagingItself ? staging() : temporary();
    fs::create_directories(folder.parent_path());
    // In the staging cases the parent is the temporary folder, which is checked first. Setting
    // 0700 explicitly, whatever the umask, makes sure the refusal comes from the staging folder.
    if (unsafe.stagingItself) ::chmod(temporary().c_str(), 0700);
    if (std::string(unsafe.make) == "link") {
        fs::create_directories(work() / "elsewhere");
        fs::create_directory_symlink(work() / "elsewhere", folder);
    } else {
        // The folder starts as the user's own with mode 0700. The "foreign" case then changes only
        // its owner and the "shared" case only its mode, so each refusal has a single cause.
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        if (std::string(unsafe.make) == "foreign") {
            if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        if (std::string(unsafe.make) == "shared") {
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        }
    }
    RecordCapture records;
    const RunRecord record = run(entry);
    EXPECT_FALSE(record.result);
    // The message must name the exact folder as well as the reason, so a refusal of the wrong one
    // of the two folders would not match.
    const auto refusals = records.crumbsWith("The folder " + folder.string() + " " + unsafe.words);
    ASSERT_EQ(refusals.size(), 1u) << ::testing::PrintToString(records.crumbs());
    EXPECT_NE(refusals[0].find("--tmpDir"), std::string::npos);
    // With start position 0, rfind can match only at the beginning, so this is a "starts with"
    // test.
    EXPECT_EQ(refusals[0].rfind("error update: ", 0), 0u);
    EXPECT_FALSE(fs::exists(target() / "file.txt"));
    // The temporary folder is checked before the manifest is fetched, the staging folder after.
    EXPECT_EQ(requestedPaths(backend).size(), unsafe.stagingItself ? 1u : 0u);
    if (std::string(unsafe.make) == "link") {
        // The link's target must stay empty, which shows that nothing was written through the link
        // before the refusal.
        EXPECT_TRUE(fs::is_empty(work() / "elsewhere"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnsafeFolders,
                         ::testing::Values(UnsafeFolder{"TemporaryIsALink", false, "link", "is a symbolic link"},
                                           UnsafeFolder{"TemporaryOfAnotherUser", false, "foreign", "belongs to another user"},
                                           UnsafeFolder{"TemporaryWritableByAll", false, "shared", "can be written by other users"},
                                           UnsafeFolder{"StagingIsALink", true, "link", "is a symbolic link"},
                                           UnsafeFolder{"StagingOfAnotherUser", true, "foreign", "belongs to another user"},
                                           UnsafeFolder{"StagingWritableByAll", true, "shared", "can be written by other users"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateLock, ASecondHolderWaitsForTheFirst) {
    kelmor_test::TempFolder folder;
    const auto lockFile = kelmor::filesystem::path::fromUnixyPath(folder / "x.lock");
    // Starts as true so that the check below proves acquire() sets it to false when the lock is
    // free.
    bool waited = true;
    std::error_code ec;
    std::optional<update_lock> first = update_lock::acquire(lockFile, waited, ec);
    ASSERT_TRUE(first) << ec.message();
    EXPECT_FALSE(waited);
    std::atomic<bool> got{false};
    bool secondWaited = false;
    // The second acquire() blocks until the first holder lets go, so it needs its own thread. It
    // also gets its own error code, and `secondWaited` is read only after join(), so neither is
    // shared while both threads run.
    std::thread other([&] {
        std::error_code otherEc;
        auto second = update_lock::acquire(lockFile, secondWaited, otherEc);
        got = second.has_value();
    });
    // Gives the other thread time to reach the held lock; `secondWaited` is only set if it gets
    // there before the reset below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(got.load());
    first.reset();
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_TRUE(secondWaited);
}

TEST(UpdateLock, IsNeverTakenThroughALink) {
    kelmor_test::TempFolder folder;
    // The link points to a file that does not exist yet. Opening the lock for creation through it
    // would make "elsewhere", which the last check would notice.
    fs::create_symlink(folder / "elsewhere", folder / "x.lock");
    bool waited = false;
    std::error_code ec;
    EXPECT_FALSE(update_lock::acquire(kelmor::filesystem::path::fromUnixyPath(folder / "x.lock"), waited, ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

// A small tmpfs, unmounted at the end; tests skip without the right to mount.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directories(at);
        // 256k is 262144 bytes. A failed mount is not an error here: it leaves `mounted_` false,
        // and the tests ask mounted() before they go on.
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree even if something on it is still open. As a
        // local of the test body the disk goes away before the fixture is torn down, so the folder
        // can then be removed.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

class FullDisk : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        writeFile(work() / "tree" / "small.txt", "fits\n");
        // 1 << 20 is 1048576 bytes, four times what SmallDisk holds, so this file can never fit
        // while small.txt does.
        writeFile(work() / "tree" / "noise.bin", noise(1 << 20, 7));  // stored raw: LZMA cannot shrink it
        entry = release(work() / "tree", "1.0");
    }
    UpdateEntry entry;
};

TEST_F(FullDisk, UnderTheComponentFailsTheStepAndLeavesNoTemporaryFile) {
    SmallDisk disk(work() / "small");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Only the component is on the small disk and staging stays outside it. The downloads can
    // therefore succeed, and the space runs out in the copy step.
    const fs::path into = work() / "small" / "installed";
    RecordCapture records;
    const RunRecord record = runAt(entry, into, staging());
    EXPECT_FALSE(record.result);
    const std::string message = std::make_error_code(std::errc::no_space_on_device).message();
    EXPECT_EQ(records.crumbsWith("] Update failed for: noise.bin, Error: " + message).size(), 1u)
        << ::testing::PrintToString(records.crumbs());
    EXPECT_FALSE(fs::exists(into / "noise.bin"));
    EXPECT_TRUE(temporaryLeftovers(into).empty());
    EXPECT_EQ(record.out, "");
}

TEST_F(FullDisk, UnderTheStagingFolderFailsTheDownloadAndLeavesNoPartialFile) {
    SmallDisk disk(work() / "small");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The reverse arrangement: staging is on the small disk and the component is not, so the
    // download itself fails and no operation may start.
    const fs::path stagingFolder = work() / "small" / "VorpelStaging";
    RecordCapture records;
    const RunRecord record = runAt(entry, target(), stagingFolder);
    EXPECT_FALSE(record.result);
    EXPECT_EQ(records.crumbsWith("] Download of " + ServedRelease(backend, entry).document["files"]["noise.bin"]["downloads"]["raw"]["url"].asString() + " failed.").size(), 1u)
        << ::testing::PrintToString(records.crumbs());
    EXPECT_EQ(records.eventsWith("Some downloads failed, update will not proceed.").size(), 1u);
    // The small download may have failed too while the disk was full; whatever stays is whole.
    for (const auto& staged : fs::directory_iterator(stagingFolder))
        EXPECT_EQ(SHA1::from_string(readFile(staged.path())), staged.path().filename().string());
    // Staged files are named by the SHA-1 of their content, so this is the name the large file
    // would have had.
    EXPECT_FALSE(fs::exists(stagingFolder / SHA1::from_string(noise(1 << 20, 7))));
    EXPECT_TRUE(fs::is_empty(target()));
}

}  // namespace
}  // namespace update_test
