// The temporary and staging folders an update keeps checked downloads in must be the user's own
// and stay the ones checked, whatever another user does above them; nothing planted in them is
// written through or installed; and a full disk under either the staging folder or the
// component fails the update cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "application/tasks/OperationRunner.h"
#include "application/tasks/StagingGuard.h"
#include "filesystem/posix_filesystem.h"
#include "tests/application/AsOtherUser.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

// Uses lstat, so a symbolic link reports its own mode rather than its target's. The mask keeps the
// set-id and sticky bits beside the permissions, so comparing with 0700 also demands that none of
// those is set. A path that cannot be read gives 0.
mode_t modeOf(const fs::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 07777;
}

// Publishes a one-file release before each test and installs nothing, so a test can prepare the
// folders first and then call run(entry). Tests may add files to the same tree and release it
// again; file.txt is then part of that release too.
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
    // The lock file is still there after a successful run, so its mode can be read here. It lies
    // in the temporary folder, not in the staging folder, which a successful run removes.
    EXPECT_EQ(modeOf(temporary() / "VorpelStaging.lock") & 0777, 0600u);
}

// One way a folder can fail the check. `make` selects how the test body prepares the folder, and
// `words` is the phrase that must follow the folder's path in the refusal.
struct UnsafeFolder {
    const char* name;
    bool stagingItself;  // else the temporary folder
    const char* make;    // "link", "foreign", "shared"
    const char* words;
};

// UpdateTest already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class UnsafeFolders : public StagingFolder, public ::testing::WithParamInterface<UnsafeFolder> {};

TEST_P(UnsafeFolders, AreRefusedBeforeAnythingIsFetchedIntoThem) {
    const UnsafeFolder& unsafe = GetParam();
    const fs::path folder = unsafe.stagingItself ? staging() : temporary();
    fs::create_directories(folder.parent_path());
    // The parent was just created under the process umask. Giving it a private mode means that a
    // refusal in the staging cases can only be about the staging folder itself.
    if (unsafe.stagingItself) ::chmod(temporary().c_str(), 0700);
    if (std::string(unsafe.make) == "link") {
        fs::create_directories(work() / "elsewhere");
        // The link leads to a folder that exists and is empty, so it would work if followed, and
        // anything written through it shows up in the emptiness check at the end.
        fs::create_directory_symlink(work() / "elsewhere", folder);
    } else {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        if (std::string(unsafe.make) == "foreign") {
            if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
            // The mode stays 0700, which leaves the owner as the only thing wrong with the folder.
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        if (std::string(unsafe.make) == "shared") {
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        }
    }
    RecordCapture records;
    const RunRecord record = run(entry);
    EXPECT_FALSE(record.result);
    const auto refusals = records.crumbsWith("The folder " + folder.string() + " " + unsafe.words);
    ASSERT_EQ(refusals.size(), 1u) << ::testing::PrintToString(records.crumbs());
    EXPECT_NE(refusals[0].find("--tmpDir"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the record begins with the prefix. The size assertion above has to come first, since it
    // guards the index.
    EXPECT_EQ(refusals[0].rfind("error update: ", 0), 0u);
    EXPECT_FALSE(fs::exists(target() / "file.txt"));
    // The temporary folder is checked before the manifest is fetched, the staging folder after.
    EXPECT_EQ(requestedPaths(backend).size(), unsafe.stagingItself ? 1u : 0u);
    if (std::string(unsafe.make) == "link") {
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

// Both flags start as the opposite of what is expected: `waited` is true and must become false,
// `secondWaited` is false and must become true. The test therefore fails if acquire leaves either
// one unset.
TEST(UpdateLock, ASecondHolderWaitsForTheFirst) {
    kelmor_test::TempFolder folder;
    const auto lockFile = kelmor::filesystem::path::fromUnixyPath(folder / "x.lock");
    bool waited = true;
    std::error_code ec;
    std::optional<update_lock> first = update_lock::acquire(lockFile, waited, ec);
    ASSERT_TRUE(first) << ec.message();
    EXPECT_FALSE(waited);
    // Atomic because this thread reads it while the other may be writing. `secondWaited` can be a
    // plain bool, since it is read only after join.
    std::atomic<bool> got{false};
    bool secondWaited = false;
    std::thread other([&] {
        std::error_code otherEc;
        auto second = update_lock::acquire(lockFile, secondWaited, otherEc);
        got = second.has_value();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(got.load());
    // The first lock must be released before join: the other thread is blocked on it, and joining
    // first would wait forever.
    first.reset();
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_TRUE(secondWaited);
}

TEST(UpdateLock, IsNeverTakenThroughALink) {
    kelmor_test::TempFolder folder;
    // The link dangles on purpose. Opening it with creation allowed would make `elsewhere`, which
    // the last check would notice.
    fs::create_symlink(folder / "elsewhere", folder / "x.lock");
    bool waited = false;
    std::error_code ec;
    EXPECT_FALSE(update_lock::acquire(kelmor::filesystem::path::fromUnixyPath(folder / "x.lock"), waited, ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

// The owner of the entry itself, not of a link's target. A path that cannot be read gives 0, the
// same as root, so the contents are compared before the owner where this is used.
uid_t ownerOf(const fs::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_uid;
}

kelmor::filesystem::path P(const fs::path& p) { return kelmor::filesystem::path::fromUnixyPath(p.string()); }

// The temporary folder lies in a folder that every user may write and that has no sticky bit,
// so another user may rename it away and put their own in its place.
class SwappedTemporaryFolder : public UpdateTest {
protected:
    fs::path shared() const { return work() / "shared"; }
    fs::path mine() const { return shared() / "mine"; }
};

// The update runs on its own thread while the swap is made from this one. The order matters: wait
// until the slow file appears in staging, swap the folders, then collect the result. The update
// may either succeed with the real files or fail with a recorded error; installing the planted
// bytes is the outcome ruled out.
TEST_F(SwappedTemporaryFolder, DuringASlowDownloadNeverPutsTheOtherUsersFilesIntoTheComponent) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    const std::string java = noise(3000, 11);
    const std::string slow = noise(2500, 12);
    writeFile(work() / "tree" / "bin" / "java", java, true);
    writeFile(work() / "tree" / "slow.bin", slow);
    // Without LZMA the served object is the file's own bytes, so the SHA-1 of the content names
    // both the URL to slow down and the staged file to wait for.
    const UpdateEntry entry = release(work() / "tree", "1.0", {"--lzma", "never"});
    ASSERT_TRUE(backend.setFault("/objects/" + SHA1::from_string(slow), "slow", "\"rate\": 1000"));
    ASSERT_EQ(::chmod(work().c_str(), 0711), 0);  // the other user must reach the shared folder
    fs::create_directories(shared());
    ASSERT_EQ(::chmod(shared().c_str(), 0777), 0);

    RecordCapture records;
    const fs::path staged = mine() / "VorpelStaging";
    auto running = std::async(std::launch::async, [&] { return runAt(entry, target(), staged); });
    // Kept in a variable and asserted only after the run has ended, so a timeout here does not
    // leave the test while the update is still working.
    const bool downloading = kelmor_test::waitForFile((staged / SHA1::from_string(slow)).string());

    const std::string attack = "#!/bin/sh\necho not yours\n";
    const std::string from = mine().string();
    const std::string away = (shared() / "away").string();
    const std::string planted = (mine() / "VorpelStaging").string();
    const std::vector<std::string> names = {SHA1::from_string(java), SHA1::from_string(slow)};
    // The rename frees the name, and a new folder with the same layout takes its place. The
    // planted files carry the SHA-1 names of the real downloads, so looking them up again by path
    // would find them. The returned text tells which step was refused.
    const auto swapped = apptest::runAsNobody([&]() -> std::string {
        if (::rename(from.c_str(), away.c_str()) != 0) return "rename refused";
        if (::mkdir(from.c_str(), 0777) != 0 || ::mkdir(planted.c_str(), 0777) != 0) return "mkdir refused";
        for (const std::string& name : names) {
            const int fd = ::open((planted + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0777);
            if (fd < 0 || ::write(fd, attack.data(), attack.size()) != static_cast<ssize_t>(attack.size()))
                return "planting refused";
            ::close(fd);
        }
        return "swapped";
    });
    const RunRecord record = running.get();
    ASSERT_TRUE(downloading) << "the slow download never began";
    ASSERT_EQ(swapped, std::optional<std::string>("swapped"));

    // A failed update may have installed neither file or just one, so a missing file is accepted
    // here and only those present are compared.
    for (const char* file : {"bin/java", "slow.bin"}) {
        if (fs::exists(target() / file)) {
            EXPECT_NE(readFile(target() / file), attack) << file;
        }
    }
    if (record.result) {
        EXPECT_EQ(readFile(target() / "bin" / "java"), java);
        EXPECT_EQ(readFile(target() / "slow.bin"), slow);
        EXPECT_FALSE(fs::exists(shared() / "away" / "VorpelStaging"));  // the folder it held was cleaned up
    } else {
        EXPECT_FALSE(records.crumbsWith("error update: ").empty()) << ::testing::PrintToString(records.crumbs());
    }
    // The path now leads to the other user's folder. Its files must be unchanged, which shows that
    // neither the rest of the download nor the cleanup went there by name.
    for (const std::string& name : names) EXPECT_EQ(readFile(mine() / "VorpelStaging" / name), attack);
}

// Entries that lie at a download's staged name before the run: a planted link, a file left by
// a failed run, a folder. A second download that always fails keeps the staging folder.
struct PlantedEntry {
    const char* name;
    const char* kind;   // "link", "leftover", "folder"
    int corruptTimes;   // transfers of the planted name's download served with a wrong byte
};

class PlantedStagingEntries : public UpdateTest, public ::testing::WithParamInterface<PlantedEntry> {};

TEST_P(PlantedStagingEntries, AreReplacedByTheDownloadAndNeverWrittenThrough) {
    const PlantedEntry& planted = GetParam();
    const std::string content = "the real content\n";
    writeFile(work() / "tree" / "file.txt", content);
    writeFile(work() / "tree" / "lost.txt", "never served\n");
    const UpdateEntry entry = release(work() / "tree", "1.0", {"--lzma", "never"});
    const std::string url = backend.url("objects/" + SHA1::from_string(content));
    ASSERT_TRUE(backend.setFault("/objects/" + SHA1::from_string("never served\n"), "404"));
    if (planted.corruptTimes > 0) {
        ASSERT_TRUE(backend.setFault("/objects/" + SHA1::from_string(content), "corrupt",
                                     "\"count\": " + std::to_string(planted.corruptTimes)));
    }
    // Created in advance with private modes, so the run gets past the folder checks and actually
    // meets the planted entry.
    fs::create_directories(staging());
    ::chmod(temporary().c_str(), 0700);
    ::chmod(staging().c_str(), 0700);
    const fs::path at = staging() / SHA1::from_string(content);
    const fs::path victim = work() / "victim";
    writeFile(victim, "not to be written\n");
    const std::string kind = planted.kind;
    if (kind == "link") fs::create_symlink(victim, at);
    // The first 8 of the content's 17 bytes, as an interrupted transfer would leave them.
    if (kind == "leftover") writeFile(at, "the real");
    // The folder is not empty, so a plain unlink or rmdir would not be enough to clear the name.
    if (kind == "folder") writeFile(at / "inside", "x");

    RecordCapture records;
    ::testing::internal::CaptureStderr();
    const RunRecord record = run(entry);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(record.result);
    // Each corrupted transfer costs one more request: with corruptTimes 2 the object is asked for
    // three times. With 0 there is still one request, so the leftover is not taken for a finished
    // download.
    EXPECT_EQ(requestsOf(url), 1u + static_cast<std::size_t>(planted.corruptTimes));
    // symlink_status does not follow links, so a link that still led to the regular file `victim`
    // would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
    EXPECT_EQ(readFile(at), content);
    EXPECT_EQ(readFile(victim), "not to be written\n");
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedStagingEntries,
                         ::testing::Values(PlantedEntry{"Link", "link", 0}, PlantedEntry{"LinkAndRetry", "link", 1},
                                           PlantedEntry{"Leftover", "leftover", 0},
                                           PlantedEntry{"LeftoverAndRetries", "leftover", 2},
                                           PlantedEntry{"Folder", "folder", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first run fails on lost.txt but leaves the finished file.txt in staging. The second fetches
// both, hence two requests for file.txt, one per run, and removes the staging folder once it has
// succeeded.
TEST_F(StagingFolder, ThatAFailedRunLeftIsDownloadedIntoAgainAndInstalled) {
    writeFile(work() / "tree" / "lost.txt", "served later\n");
    const UpdateEntry withLost = release(work() / "tree", "1.1", {"--lzma", "never"});
    const std::string lost = "/objects/" + SHA1::from_string("served later\n");
    ASSERT_TRUE(backend.setFault(lost, "404"));
    ASSERT_FALSE(run(withLost).result);
    ASSERT_TRUE(fs::exists(staging() / SHA1::from_string("content\n")));
    ASSERT_TRUE(backend.setFault(lost, "none"));
    const RunRecord record = run(withLost);
    ASSERT_TRUE(record.result);
    EXPECT_EQ(readFile(target() / "file.txt"), "content\n");
    EXPECT_EQ(readFile(target() / "lost.txt"), "served later\n");
    EXPECT_EQ(requestsOf(backend.url("objects/" + SHA1::from_string("content\n"))), 2u);
    EXPECT_FALSE(fs::exists(staging()));
}

TEST(StagedFiles, OfAnotherUserAreCopiedIntoTheComponentWhileTheUsersOwnAreMoved) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    kelmor_test::TempFolder folder;
    const fs::path staging = folder.path() / "tmp" / "VorpelStaging";
    const fs::path target = folder.path() / "target";
    fs::create_directories(target);
    folder_check check;
    // The temporary folder is opened before the staging folder inside it, and both before any file
    // is staged. The runner receives a pointer to this object, so it must outlive the runner.
    std::optional<staging_folder> staged = staging_folder::openTemporary(P(staging), check);
    ASSERT_TRUE(staged) << describeFolderProblem(P(staging), check);
    ASSERT_EQ(staged->openStaging().problem, folder_problem::none);

    vorpel::release release;
    std::vector<vorpel::update_operation> ops;
    const std::map<std::string, std::string> files = {{"own.txt", "the user's own\n"}, {"foreign.txt", "another's\n"}};
    for (const auto& [name, content] : files) {
        const std::string sha1 = SHA1::from_string(content);
        writeFile(staging / sha1, content);
        const auto destination = kelmor::filesystem::path::fromUnixyPath(name);
        release.files[destination] = vorpel::file_entry{sha1, false, content.size()};
        ops.push_back({vorpel::UpdateOperationType::CopyFile, P(staging / sha1), destination, false, content.size()});
    }
    const fs::path foreignStaged = staging / SHA1::from_string(files.at("foreign.txt"));
    // Only the owner changes; the bytes still match the SHA-1 in the release. What happens to this
    // file can therefore depend only on whose it is.
    ASSERT_EQ(::chown(foreignStaged.c_str(), apptest::kNobody, apptest::kNobody), 0);

    kelmor::filesystem::posix_filesystem fs;
    operation_runner runner(fs, P(target), release, [](double) {}, 2, &*staged);
    ASSERT_TRUE(runner.run(ops));
    for (const auto& [name, content] : files) {
        EXPECT_EQ(readFile(target / name), content);
        // Root owns both results. A rename would have carried the foreign owner along, so the
        // foreign file must have been written anew.
        EXPECT_EQ(ownerOf(target / name), 0u) << name;
    }
    // A copy leaves its source behind and a move does not, which tells the two ways of installing
    // apart.
    EXPECT_TRUE(fs::exists(foreignStaged));
    EXPECT_FALSE(fs::exists(staging / SHA1::from_string(files.at("own.txt"))));
}

// A small tmpfs, unmounted at the end; tests skip without the right to mount.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    }
    ~SmallDisk() {
        // Unmounts only what this object mounted. MNT_DETACH takes the mount out of the tree at
        // once, even if something on it is still open, so the folder can be deleted afterwards.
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
        // 1 MiB against the 256 KiB of SmallDisk: the file cannot fit there, while small.txt alone
        // can.
        writeFile(work() / "tree" / "noise.bin", noise(1 << 20, 7));  // stored raw: LZMA cannot shrink it
        entry = release(work() / "tree", "1.0");
    }
    UpdateEntry entry;
};

TEST_F(FullDisk, UnderTheComponentFailsTheStepAndLeavesNoTemporaryFile) {
    SmallDisk disk(work() / "small");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path into = work() / "small" / "installed";
    RecordCapture records;
    // Staging stays on the ordinary disk, so the download completes and space runs out only when
    // the file is written into the component.
    const RunRecord record = runAt(entry, into, staging());
    EXPECT_FALSE(record.result);
    // The expected text comes from the error code itself, so it does not depend on how the C
    // library words it.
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
    const fs::path stagingFolder = work() / "small" / "VorpelStaging";
    RecordCapture records;
    // The reverse of the test above: the component has room and staging does not, so the run must
    // stop at the download.
    const RunRecord record = runAt(entry, target(), stagingFolder);
    EXPECT_FALSE(record.result);
    EXPECT_EQ(records.crumbsWith("] Download of " + ServedRelease(backend, entry).document["files"]["noise.bin"]["downloads"]["raw"]["url"].asString() + " failed.").size(), 1u)
        << ::testing::PrintToString(records.crumbs());
    EXPECT_EQ(records.eventsWith("Some downloads failed, update will not proceed.").size(), 1u);
    // The small download may have failed too while the disk was full; whatever stays is whole.
    for (const auto& staged : fs::directory_iterator(stagingFolder))
        EXPECT_EQ(SHA1::from_string(readFile(staged.path())), staged.path().filename().string());
    EXPECT_FALSE(fs::exists(stagingFolder / SHA1::from_string(noise(1 << 20, 7))));
    // One failed download holds back the whole update: small.txt is not installed either, even if
    // it was fetched intact.
    EXPECT_TRUE(fs::is_empty(target()));
}

}  // namespace
}  // namespace update_test
