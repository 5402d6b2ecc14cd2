// Replacing what the release still holds at the same path: whatever step runs, the path holds
// the old entry or the new one, never nothing; and an update that fits on the disk in the plan's
// order (every deletion first) still fits when old and new do not fit at once.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "application/tasks/OperationRunner.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/posix_filesystem.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

using kelmor::filesystem::path;

path P(const fs::path& p) { return path::fromUnixyPath(p.string()); }

// "file <bytes> x|-", built without the literal + temporary form that GCC 12 misreads (-Wrestrict).
std::string fileEntry(const std::string& bytes, bool executable) {
    return std::string("file ").append(bytes).append(executable ? " x" : " -");
}

// An entry described as "file <bytes> x|-" or "link <target>", with the bytes as their SHA-1.
std::string shown(const std::string& entry) {
    if (entry.rfind("file ", 0) != 0) return entry;
    return fileEntry(SHA1::from_string(entry.substr(5, entry.size() - 7)), entry.substr(entry.size() - 2) == " x");
}

// An entry as the disk shows it, in the form of `shown`, or "folder" or "missing".
std::string entryOnDisk(const fs::path& p) {
    struct stat info {};
    if (::lstat(p.c_str(), &info) != 0) return "missing";
    if (S_ISLNK(info.st_mode)) return "link " + fs::read_symlink(p).string();
    if (S_ISDIR(info.st_mode)) return "folder";
    return shown(fileEntry(readFile(p), (info.st_mode & S_IXUSR) != 0));
}

// The POSIX filesystem, calling `changed` after every call that may change the disk, on
// whichever thread made it.
class watching_filesystem : public kelmor::filesystem::posix_filesystem {
public:
    std::function<void(const std::string& call)> changed;

    bool mkdir(const path& p, std::error_code& ec) const override { return after("mkdir", posix_filesystem::mkdir(p, ec)); }
    bool rmdir(const path& p, std::error_code& ec) const override { return after("rmdir", posix_filesystem::rmdir(p, ec)); }
    bool rename(const path& from, const path& to, std::error_code& ec) const override {
        return after("rename " + to.toUnixyPath(), posix_filesystem::rename(from, to, ec));
    }
    bool symlink(const path& link, const path& target, std::error_code& ec) const override {
        return after("symlink", posix_filesystem::symlink(link, target, ec));
    }
    bool remove_impl(const path& p, std::error_code& ec) const override {
        return after("remove " + p.toUnixyPath(), posix_filesystem::remove_impl(p, ec));
    }
    bool set_executable(const path& p, bool executable, std::error_code& ec) const override {
        return after("set_executable", posix_filesystem::set_executable(p, executable, ec));
    }
    bool write_file(kelmor::filesystem::file_handle& f, const char* data, unsigned long size,
                    std::error_code& ec) const override {
        return after("write_file", posix_filesystem::write_file(f, data, size, ec));
    }
    bool close_file(kelmor::filesystem::file_handle& f, std::error_code& ec) const override {
        return after("close_file", posix_filesystem::close_file(f, ec));
    }

private:
    bool after(const std::string& call, bool result) const {
        if (changed) changed(call);
        return result;
    }
};

struct Replaced {
    std::string name;
    std::string before;  // as entryOnDisk shows it
    std::string after;
};

// Writes an entry described as entryOnDisk does.
void place(const fs::path& at, const std::string& entry) {
    fs::create_directories(at.parent_path());
    if (entry.rfind("link ", 0) == 0) {
        fs::create_symlink(entry.substr(5), at);
        return;
    }
    const bool executable = entry.substr(entry.size() - 2) == " x";
    writeFile(at, entry.substr(5, entry.size() - 7), executable);
}

std::string lzma(const fs::path& folder, const std::string& plain) {
    writeFile(folder / "plain", plain);
    const std::string command = "xz --format=lzma -c '" + (folder / "plain").string() + "' > '" +
                                (folder / "plain.lzma").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readFile(folder / "plain.lzma");
}

class Replacement : public ::testing::TestWithParam<int> {
protected:
    fs::path target() const { return folder.path() / "target"; }
    fs::path staging() const { return folder.path() / "staging"; }

    // The target release of `entries` (files and links), its contents staged as downloaded: raw,
    // or as LZMA for the names in `compressed`.
    void stageRelease(const std::vector<Replaced>& entries, const std::vector<std::string>& compressed = {}) {
        fs::create_directories(staging());
        for (const Replaced& e : entries) {
            const path relative = path::fromUnixyPath(e.name);
            for (path parent = relative.parent_path(); !parent.components.empty(); parent = parent.parent_path())
                release.directories.insert(parent);
            if (e.after.rfind("link ", 0) == 0) {
                release.links[relative] = path::fromUnixyPath(e.after.substr(5));
                continue;
            }
            const std::string bytes = e.after.substr(5, e.after.size() - 7);
            const std::string sha1 = SHA1::from_string(bytes);
            release.files[relative] = {sha1, e.after.substr(e.after.size() - 2) == " x", bytes.size()};
            const bool lzmaForm = std::find(compressed.begin(), compressed.end(), e.name) != compressed.end();
            const std::string served = lzmaForm ? lzma(folder.path(), bytes) : bytes;
            writeFile(staging() / sha1, served);
            vorpel::source_entry source;
            source.compression = lzmaForm ? vorpel::CompressionType::Lzma : vorpel::CompressionType::Raw;
            source.sha1 = SHA1::from_string(served);
            source.size = served.size();
            release.sources[sha1].insert(source);
        }
    }

    vorpel::update_solution plan() {
        std::error_code ec;
        const vorpel::release current = vorpel::release::fromInspectedFolder(fs, P(target()), ec);
        EXPECT_TRUE(current.valid) << ec.message();

        vorpel::update_solution solution = vorpel::computeUpdateSolution(P(staging()), current, release);
        EXPECT_TRUE(solution.valid);
        return solution;
    }

    bool run(const vorpel::update_solution& solution) {
        operation_runner runner(fs, P(target()), release, [](double) {}, GetParam());
        return runner.run(solution.operations);
    }

    kelmor_test::TempFolder folder;
    watching_filesystem fs;
    vorpel::release release;
};

TEST_P(Replacement, AChangedFileOrLinkHoldsItsOldOrItsNewEntryAtEveryStep) {
    const std::vector<Replaced> entries = {
        {"bin/run", "file old run\n -", "file new run\n x"},
        {"big.dat", fileEntry(compressibleText(30000, "old"), false), fileEntry(compressibleText(50000, "new"), true)},
        {"lib/current", "link v1", "link v2"},
        {"swap/to-link", "file plain\n -", "link ../bin/run"},
        {"swap/to-file", "link ../bin/run", "file plain now\n -"},
    };
    for (const Replaced& e : entries) place(target() / e.name, e.before);
    stageRelease(entries, {"big.dat"});
    const vorpel::update_solution solution = plan();
    std::size_t deletions = 0;
    for (const vorpel::update_operation& op : solution.operations)
        deletions += op.type == vorpel::UpdateOperationType::DeleteFile;
    ASSERT_EQ(deletions, entries.size());  // the plan deletes each of them first

    std::mutex mutex;
    std::vector<std::string> gaps;
    fs.changed = [&](const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Replaced& e : entries) {
            const std::string now = entryOnDisk(target() / e.name);
            if (now != shown(e.before) && now != shown(e.after)) gaps.push_back(e.name + " after " + call + ": " + now);
        }
    };
    RecordCapture records;
    ::testing::internal::CaptureStderr();
    const bool done = run(solution);
    ::testing::internal::GetCapturedStderr();
    fs.changed = nullptr;
    ASSERT_TRUE(done);
    EXPECT_TRUE(gaps.empty()) << ::testing::PrintToString(gaps);
    for (const Replaced& e : entries) {
        EXPECT_EQ(entryOnDisk(target() / e.name), shown(e.after)) << e.name;
        EXPECT_EQ(records.linesWith("] DeleteFile(" + (target() / e.name).string() + ")").size(), 1u) << e.name;
    }
    EXPECT_TRUE(temporaryLeftovers(target()).empty());
}

// The component folder on a tmpfs of 1 MiB, too small for the old and the new files at once.
class TightReplacement : public Replacement {
protected:
    void SetUp() override {
        fs::create_directories(target());
        if (::mount("tmpfs", target().c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
            GTEST_SKIP() << "a tmpfs could not be mounted: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2(target().c_str(), MNT_DETACH);
    }
    bool mounted = false;
};

struct TightCase {
    const char* name;
    std::vector<std::size_t> before;  // sizes of f0, f1, ... in the installed folder
    std::vector<std::size_t> after;
};

TEST_P(TightReplacement, AnUpdateThatFitsWithEveryDeletionFirstStillFits) {
    const TightCase cases[] = {
        // The new file fits once its own old version is gone.
        {"own old file", {600000}, {600000}},
        // The new f0 fits only once the old f1 is gone too, as the plan's order has it.
        {"every old file", {100000, 600000}, {700000, 100000}},
    };
    for (const TightCase& c : cases) {
        fs::remove_all(staging());
        for (const auto& entry : fs::directory_iterator(target())) fs::remove_all(entry.path());
        release = vorpel::release();
        std::vector<Replaced> entries;
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            const std::string old = fileEntry(noise(c.before[i], static_cast<unsigned>(i)), false);
            const std::string fresh = fileEntry(noise(c.after[i], static_cast<unsigned>(i + 10)), false);
            entries.push_back({std::string("f").append(std::to_string(i)), old, fresh});
            place(target() / entries.back().name, old);
        }
        stageRelease(entries);

        RecordCapture records;
        EXPECT_TRUE(run(plan())) << c.name << ": " << ::testing::PrintToString(records.crumbsWith("Update failed"));
        for (const Replaced& e : entries) EXPECT_EQ(entryOnDisk(target() / e.name), shown(e.after)) << c.name << " " << e.name;
        EXPECT_TRUE(temporaryLeftovers(target()).empty()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, Replacement, ::testing::Values(1, 4),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });
INSTANTIATE_TEST_SUITE_P(Threads, TightReplacement, ::testing::Values(1, 4),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });

}  // namespace
}  // namespace update_test
