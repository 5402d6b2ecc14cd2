// Removing entries and trees, creating folders with their parents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "cwd_guard.h"
#include "faulty_filesystem.h"
#include "link_table_filesystem.h"
#include "temp_tree.h"

namespace kelmor::filesystem {
namespace {

using testing::faulty_filesystem;
using testing::temp_tree;

TEST(Remove, MissingEntryIsSuccess) {
    temp_tree tree;
    const posix_filesystem fs;
    // The error is preset, so the check that ec is empty proves that a success clears it rather
    // than leaving it alone.
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(fs.remove(tree.at("missing"), ec));
    EXPECT_FALSE(ec);
    ec = std::make_error_code(std::errc::io_error);
    // Here the parent is missing as well, and that also counts as already removed.
    EXPECT_TRUE(fs.recursive_remove(tree.at("missing/deeper"), ec));
    EXPECT_FALSE(ec);
}

TEST(Remove, RemovesAFileALinkOrAnEmptyFolderOnly) {
    temp_tree tree;
    tree.make_file("f");
    tree.make_folder("empty");
    tree.make_folder("full");
    tree.make_file("full/x");
    // The link's target does not exist, so this removal can only succeed if it acts on the link
    // itself.
    tree.make_link("dangling", "nowhere");
    const posix_filesystem fs;
    for (const char* name : {"f", "empty", "dangling"}) {
        std::error_code ec;
        EXPECT_TRUE(fs.remove(tree.at(name), ec)) << name;
        EXPECT_FALSE(ec) << name;
        EXPECT_FALSE(tree.present(name)) << name;
    }
    std::error_code ec;
    EXPECT_FALSE(fs.remove(tree.at("full"), ec));
    EXPECT_EQ(ec, std::errc::directory_not_empty);
}

TEST(RecursiveRemove, RemovesAWholeTreeButNeverFollowsALink) {
    temp_tree tree;
    tree.make_folder("keep");
    tree.make_file("keep/precious", "data");
    tree.make_folder("doomed");
    tree.make_folder("doomed/a");
    tree.make_folder("doomed/a/b");
    tree.make_file("doomed/a/b/c");
    tree.make_fifo("doomed/pipe");
    // The target is given in full because a relative one is resolved from the link's own folder: a
    // plain "keep" would mean doomed/keep and dangle, and following it could do no harm.
    tree.make_link("doomed/to_keep", tree.text("keep"));
    tree.make_link("link_to_keep", "keep");
    const posix_filesystem fs;

    std::error_code ec;
    EXPECT_TRUE(fs.recursive_remove(tree.at("doomed"), ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(tree.present("doomed"));

    // Now the link is the path passed in, not an entry met on the way down. Only the link may go
    // here too.
    EXPECT_TRUE(fs.recursive_remove(tree.at("link_to_keep"), ec));
    EXPECT_FALSE(tree.present("link_to_keep"));
    EXPECT_EQ(tree.read("keep/precious"), "data");
}

TEST(RecursiveRemove, AFailedChildDoesNotStopItsSiblings) {
    temp_tree tree;
    tree.make_folder("d");
    for (const char* name : {"a", "b", "c", "e", "f"}) tree.make_file(std::string("d/") + name);
    tree.make_folder("d/sub");
    tree.make_file("d/sub/inner");
    faulty_filesystem fs;
    // Two children fail; whichever comes first in the listing is the one reported.
    fs.fail_remove[tree.text("d/c")] = std::errc::permission_denied;
    // Both faults carry the same code because the listing order is not fixed, so the check on ec
    // holds for either. The file that stays in d/sub also makes the rmdir of d/sub fail.
    fs.fail_remove[tree.text("d/sub/inner")] = std::errc::permission_denied;

    std::error_code ec;
    EXPECT_FALSE(fs.recursive_remove(tree.at("d"), ec));
    // With d/c still there, the rmdir of d fails later with its own error, which must not replace
    // the one already recorded.
    EXPECT_EQ(ec, std::errc::permission_denied) << "the child's error, not rmdir's";
    for (const char* name : {"a", "b", "e", "f"}) EXPECT_FALSE(tree.present(std::string("d/") + name)) << name;
    EXPECT_TRUE(tree.present("d/c"));
    EXPECT_TRUE(tree.present("d/sub/inner"));
    // The folders were still tried (and failed, being non-empty).
    EXPECT_NE(std::find(fs.calls.begin(), fs.calls.end(), "rmdir " + tree.text("d/sub")), fs.calls.end());
    // A folder is tried after its children, so the rmdir of the top folder is the last call
    // logged.
    EXPECT_EQ(fs.calls.back(), "rmdir " + tree.text("d"));
}

TEST(RecursiveRemove, TheFirstErrorWinsOverALaterRmdirError) {
    temp_tree tree;
    tree.make_folder("d");
    tree.make_file("d/x");
    faulty_filesystem fs;
    // In the first run d/x goes without trouble, so the rmdir of d is the first failure and its
    // error is the one reported.
    fs.fail_rmdir[tree.text("d")] = std::errc::device_or_resource_busy;

    std::error_code ec;
    EXPECT_FALSE(fs.recursive_remove(tree.at("d"), ec));
    EXPECT_EQ(ec, std::errc::device_or_resource_busy);
    EXPECT_FALSE(tree.present("d/x"));

    // In the second run the child fails first. The rmdir of d cannot succeed either, as d/y is
    // still inside, yet the child's error is kept.
    fs.fail_remove[tree.text("d/y")] = std::errc::read_only_file_system;
    tree.make_file("d/y");
    EXPECT_FALSE(fs.recursive_remove(tree.at("d"), ec));
    EXPECT_EQ(ec, std::errc::read_only_file_system);
}

TEST(RecursiveRemove, AListingErrorLeavesTheFolder) {
    temp_tree tree;
    tree.make_folder("d");
    tree.make_file("d/x");
    tree.make_file("d/y");
    faulty_filesystem fs;
    fs.fail_read_dir = faulty_filesystem::read_fault{tree.text("d"), 2, std::errc::io_error};

    std::error_code ec;
    EXPECT_FALSE(fs.recursive_remove(tree.at("d"), ec));
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_TRUE(tree.present("d"));
    // Searching with rfind from position 0 is a test for a prefix. No rmdir is even tried once the
    // listing of d has failed, unlike after a failed child.
    EXPECT_EQ(std::count_if(fs.calls.begin(), fs.calls.end(), [](const std::string& c) { return c.rfind("rmdir", 0) == 0; }), 0);
}

TEST(RecursiveRemove, AFailedKindQueryIsReported) {
    temp_tree tree;
    tree.make_folder("d");
    tree.make_file("d/x");
    faulty_filesystem fs;
    // The query for the kind of d/x fails, so the entry is left in place and the query's own error
    // reaches the caller.
    fs.fail_symlink_status[tree.text("d/x")] = std::errc::permission_denied;
    std::error_code ec;
    EXPECT_FALSE(fs.recursive_remove(tree.at("d"), ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    EXPECT_TRUE(tree.present("d/x"));
}

TEST(RecursiveRemove, RefusesAPathThatNamesNoEntryBeforeTouchingAnything) {
    temp_tree tree;
    tree.make_folder("a");
    tree.make_file("a/kept");
    tree.make_folder("a/b");
    tree.make_file("a/b/kept");
    tree.make_folder("a/b/x");
    tree.make_file("a/b/x/kept");
    // Locals are destroyed in reverse order, so this guard goes before the tree and its folders
    // do.
    testing::cwd_guard restore;
    // From a/b, "x/.." and "x/./.." lead back to a/b, ".." and "x/../.." to a, and "../.." to the
    // top of the tree. Each of these folders exists and holds a kept file somewhere below, so a
    // removal that went ahead would show.
    ASSERT_EQ(::chdir(tree.text("a/b").c_str()), 0);
    const posix_filesystem fs;
    for (const char* text : {"", ".", "./", "..", "../..", "x/..", "x/../..", "x/./.."}) {
        std::error_code ec;
        EXPECT_FALSE(fs.recursive_remove(path::fromUnixyPath(text), ec)) << "'" << text << "'";
        EXPECT_EQ(ec, std::errc::invalid_argument) << "'" << text << "'";
    }
    std::error_code ec;
    // The rule does not depend on the working folder: this full path ends in ".." too and would
    // resolve to a/b.
    EXPECT_FALSE(fs.recursive_remove(tree.at("a/b/x/.."), ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);
    for (const char* kept : {"a/kept", "a/b/kept", "a/b/x/kept"}) EXPECT_TRUE(tree.present(kept)) << kept;

    // A lone root names no entry either; an in-memory tree shows it is refused without a query.
    testing::link_table_filesystem table;
    table.folder("/");
    // The previous call left invalid_argument in ec; without the reset the check below could pass
    // on that old value.
    ec.clear();
    EXPECT_FALSE(table.recursive_remove(path::fromUnixyPath("/"), ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);
}

TEST(RecursiveMkdir, CreatesMissingFoldersOutermostFirst) {
    temp_tree tree;
    faulty_filesystem fs;
    std::error_code ec;
    // "b/.." cancels out and "." is dropped before anything is created, which leaves a, a/c and
    // a/c/d. That is why a/b must not appear, not even for a moment in the log.
    EXPECT_TRUE(fs.recursive_mkdir(tree.at("a/b/../c/./d"), ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"mkdir " + tree.text("a"), "mkdir " + tree.text("a/c"),
                                                   "mkdir " + tree.text("a/c/d")}));
    EXPECT_FALSE(tree.present("a/b"));

    fs.calls.clear();
    ec = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(fs.recursive_mkdir(tree.at("a/c"), ec)) << "an existing folder is success";
    EXPECT_FALSE(ec);
    // The empty log shows that an existing folder is recognised without trying a mkdir on it.
    EXPECT_TRUE(fs.calls.empty());
}

TEST(RecursiveMkdir, AFolderReachedThroughALinkCounts) {
    temp_tree tree;
    tree.make_folder("real");
    tree.make_link("via", "real");
    const posix_filesystem fs;
    std::error_code ec;
    // The link itself is not a folder, so it is accepted only because its target is one. The new
    // folder then appears under real.
    EXPECT_TRUE(fs.recursive_mkdir(tree.at("via/new"), ec));
    EXPECT_TRUE(tree.present("real/new"));
}

TEST(RecursiveMkdir, ARegularFileInTheWayFails) {
    temp_tree tree;
    tree.make_file("file");
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_FALSE(fs.recursive_mkdir(tree.at("file"), ec));
    EXPECT_EQ(ec, std::errc::not_a_directory);
    ec.clear();
    // Here the file is an ancestor rather than the last component. The error is the same, although
    // two further levels are missing below it.
    EXPECT_FALSE(fs.recursive_mkdir(tree.at("file/sub/deeper"), ec));
    EXPECT_EQ(ec, std::errc::not_a_directory);
}

TEST(RecursiveMkdir, ARelativePathIsBelowTheCurrentFolder) {
    temp_tree tree;
    testing::cwd_guard restore;
    ASSERT_EQ(::chdir(tree.root().toUnixyPath().c_str()), 0);
    const posix_filesystem fs;
    std::error_code ec;
    // Neither x nor x/y exists, so both levels are created below the working folder.
    EXPECT_TRUE(fs.recursive_mkdir(path::fromUnixyPath("x/y"), ec));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(tree.present("x/y"));
}

TEST(RecursiveMkdir, AFolderMadeByAnotherThreadMeanwhileIsSuccess) {
    temp_tree tree;
    faulty_filesystem fs;
    // The chain is a, a/b, a/b/c, a/b/c/d. The race is lost at the first and third steps, so
    // creation has to carry on after each loss.
    fs.mkdir_loses_race = {{tree.text("a"), file_type::directory}, {tree.text("a/b/c"), file_type::directory}};
    std::error_code ec;
    EXPECT_TRUE(fs.recursive_mkdir(tree.at("a/b/c/d"), ec));
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_TRUE(tree.present("a/b/c/d"));

    // A file that appeared instead is still in the way.
    fs.mkdir_loses_race = {{tree.text("x/y"), file_type::regular}};
    EXPECT_FALSE(fs.recursive_mkdir(tree.at("x/y/z"), ec));
    // The error is file_exists here, not the not_a_directory reported for a file that was in the
    // way from the start.
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_FALSE(tree.present("x/y/z"));
}

TEST(RecursiveMkdir, ThreadsMakingTheSameChainAllSucceed) {
    temp_tree tree;
    const posix_filesystem fs;
    constexpr int threads = 4;
    constexpr int chains = 40;
    std::atomic<int> failures{0};
    std::string first_failure;
    std::mutex failure_lock;
    for (int chain = 0; chain < chains; ++chain) {
        // Each round has its own numbered top folder, so all seven levels, such as 0/a/b/c/d/e/f,
        // are missing when the threads start and any of them can be contended.
        const path target = tree.at(std::to_string(chain)) / "a/b/c/d/e/f";
        std::atomic<int> ready{0};
        std::vector<std::thread> makers;
        for (int t = 0; t < threads; ++t) {
            makers.emplace_back([&] {
                ++ready;
                while (ready.load() < threads) std::this_thread::yield();  // start together
                std::error_code ec;
                // A call that returns true but leaves an error in ec counts as a failure too.
                if (!fs.recursive_mkdir(target, ec) || ec) {
                    ++failures;
                    const std::lock_guard<std::mutex> hold(failure_lock);
                    // The counter is atomic but the string is not, hence the lock. Only the first
                    // message is kept, to be shown with the final check.
                    if (first_failure.empty()) first_failure = ec.message();
                }
            });
        }
        // The threads use target and ready by reference, and both end with this iteration, so
        // every thread must be joined before then.
        for (auto& maker : makers) maker.join();
    }
    EXPECT_EQ(failures.load(), 0) << first_failure;
}

TEST(RecursiveMkdir, AFailedMkdirKeepsTheFoldersMadeBefore) {
    temp_tree tree;
    faulty_filesystem fs;
    fs.fail_symlink_status[tree.text("a/b")] = std::errc::permission_denied;  // mkdir queries first
    std::error_code ec;
    EXPECT_FALSE(fs.recursive_mkdir(tree.at("a/b/c"), ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    // The failure at a/b does not undo earlier steps: a was already made and stays.
    EXPECT_TRUE(tree.present("a"));
    EXPECT_FALSE(tree.present("a/b"));
}

}  // namespace
}  // namespace kelmor::filesystem
