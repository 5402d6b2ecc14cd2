// The updater executable prepares files on a pool of threads; held to one core (taskset), it
// applies the same plan on one thread. Both must leave the same tree, the same ".version" and the
// same records where the disk gets in the way: a component folder too small for every prepared
// file at once, and a mount point inside the component folder that a staged file cannot be
// renamed across.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/application_updater/generated_tree.h"
#include "tests/application_updater/private_mounts.h"
#include "tests/application_updater/step_watch.h"
#include "tests/application_updater/updater_run.h"
#include "tests/fixtures/incompressible_bytes.h"

namespace {

using namespace kelmor_test;

// What a run leaves and says.
struct Outcome {
    int exitStatus = -1;
    ItemTree tree;
    std::string problems;  // of reading the tree
    std::string version;   // "(none)" when there is no version file
    // Each operation's line and each failure from the log, without the line's head.
    std::vector<std::string> records;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "exit " << o.exitStatus << ", version " << o.version << ", " << o.tree.size() << " entries:";
    for (const auto& [name, item] : o.tree) *out << " " << name << "(" << item.content.size() << " bytes)";
    *out << o.problems << "\n";
    for (const std::string& record : o.records) *out << "  " << record << "\n";
}

std::vector<std::string> recordsOf(const std::string& log) {
    std::vector<std::string> records;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        for (const char* kind : {"CopyFile(", "DeleteFile(", "Mklink(", "Mkdir(", "Rmdir(", "SetPermissions(",
                                 "Decompress(", "Update failed for: ", "Vorpel update succeeded"}) {
            if (const std::size_t at = line.find(kind); at != std::string::npos) {
                records.push_back(line.substr(at));
                break;
            }
        }
    }
    return records;
}

class ParallelApply : public UpdaterScene {
protected:
    void SetUp() override {
        if (!enterPrivateMounts()) GTEST_SKIP() << "a mount namespace needs root: " << std::strerror(errno);
        UpdaterScene::SetUp();
        if (HasFatalFailure()) return;
        publish("launcher-bootstrap", BuildConfig.version, kBundle);
        publish("jre-x64", "8u1", kRuntime);
        writeTree(runtimeDir(), kRuntime);
        writeFile(runtimeDir() / ".version", "8u1");
    }

    void TearDown() override {
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
        if (!IsSkipped()) UpdaterScene::TearDown();
    }

    // Mounts a tmpfs of `size`, or binds a folder of the same filesystem when `size` is empty.
    ::testing::AssertionResult mountAt(const fs::path& folder, const std::string& size) {
        fs::create_directories(folder);
        bool done = false;
        if (size.empty()) {
            const fs::path source = temp.path() / "bound";
            fs::create_directories(source);
            done = ::mount(source.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
        } else {
            done = mountTmpfs(folder, size);
        }
        if (!done) return ::testing::AssertionFailure() << "mount at " << folder << ": " << std::strerror(errno);
        mounted.push_back(folder);
        return ::testing::AssertionSuccess();
    }

    void publishB(const ItemTree& tree) {
        b = tree;
        const fs::path source = temp.path() / "releases" / "launcher-core-B";
        writeItems(source, b);
        ASSERT_TRUE(backend->makeRelease(source.string(), "launcher-core", "B",
                                         {"--lzma", "never", "--product", manifestPath()}));
    }

    // The launcher folder back at release A (mount points stay, emptied), with no staging folder.
    void installA() {
        clear(launcherDir());
        std::error_code ignored;
        fs::remove_all(tmp / "VorpelStaging", ignored);
        writeItems(launcherDir(), a);
        writeFile(launcherDir() / ".version", "A");
    }

    // From A, on every core or on one.
    Outcome update(bool oneCore) {
        installA();
        std::vector<std::string> arguments = updaterArguments();
        arguments.front() = NATIVE_UPDATER;
        if (oneCore) arguments.insert(arguments.begin(), {"/usr/bin/taskset", "-c", "0"});
        const fs::path log = home / "Library" / "Application Support" / "orvalinth" / "updater_log.txt";
        const StepRun run = watch.run(arguments, bundle, log, tmp / "VorpelStaging", StepWatch::kNever);
        Outcome outcome;
        outcome.exitStatus = run.exitStatus;
        outcome.tree = readItems(launcherDir(), outcome.problems);
        outcome.version = fs::exists(launcherDir() / ".version") ? readFile(launcherDir() / ".version") : "(none)";
        outcome.records = recordsOf(run.log);
        return outcome;
    }

    ItemTree a = {{"keep.txt", {"kept\n", false, false}}, {"bin/run", {"#!/bin/sh\n", true, false}}};
    ItemTree b;
    std::vector<fs::path> mounted;
    StepWatch watch;

private:
    // Removes everything in `folder`, emptying the mount points below it instead of removing them.
    void clear(const fs::path& folder) {
        std::error_code ignored;
        if (!fs::exists(folder)) return;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const bool mountPoint = std::find(mounted.begin(), mounted.end(), entry.path()) != mounted.end();
            if (mountPoint) clear(entry.path());
            else fs::remove_all(entry.path(), ignored);
        }
    }
};

TEST_F(ParallelApply, AFullComponentFolderStopsAtTheSameFileAsOnOneThread) {
    // 4 MiB hold A and one of the two new files, never both.
    ASSERT_TRUE(mountAt(launcherDir(), "4m"));
    ItemTree tree = a;
    tree["f0"] = {incompressibleBytes(3000000, 1), false, false};
    tree["f1"] = {incompressibleBytes(3000000, 2), false, false};
    publishB(tree);

    const Outcome oneThread = update(true);
    EXPECT_EQ(oneThread.exitStatus, 1);
    EXPECT_EQ(oneThread.tree.count("f0"), 1u);
    EXPECT_EQ(oneThread.tree.count("f1"), 0u);
    ASSERT_FALSE(oneThread.records.empty());
    EXPECT_EQ(oneThread.records.back().rfind("Update failed for: f1, Error: No space left on device", 0), 0u)
        << oneThread.records.back();
    // The later preparation may take the space first; run after run the result is the same.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(update(false), oneThread) << "run " << run;
}

TEST_F(ParallelApply, AMountPointInsideTheComponentFolderIsCopiedIntoAsOnOneThread) {
    struct Case {
        const char* name;
        const char* size;  // a tmpfs of this size, or "" for a bind mount, whose renames fail alike
    } cases[] = {{"a tmpfs", "4m"}, {"a bind mount of the same filesystem", ""}};
    a["data/old.txt"] = {"old data\n", false, false};
    ItemTree tree = a;
    tree["data/new"] = {incompressibleBytes(20000, 3), false, false};
    tree["data/more"] = {incompressibleBytes(30000, 4), true, false};
    tree["top.bin"] = {incompressibleBytes(10000, 5), false, false};
    publishB(tree);
    for (const Case& c : cases) {
        ASSERT_TRUE(mountAt(launcherDir() / "data", c.size)) << c.name;
        const Outcome oneThread = update(true);
        EXPECT_EQ(oneThread.exitStatus, 0) << c.name;
        EXPECT_TRUE(holdsItems(launcherDir(), b)) << c.name;
        EXPECT_EQ(oneThread.version, "B") << c.name;
        EXPECT_EQ(update(false), oneThread) << c.name;
        // And again: a rerun meets the same mount point.
        EXPECT_EQ(update(false), oneThread) << c.name;
        ::umount2((launcherDir() / "data").c_str(), MNT_DETACH);
        mounted.pop_back();
    }
}

}  // namespace
