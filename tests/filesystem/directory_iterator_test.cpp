// The depth-first walk on real trees, and its error paths through injected faults.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cwd_guard.h"
#include "faulty_filesystem.h"
#include "filesystem/recursive_directory_iterator.h"
#include "temp_tree.h"
#include "time_bound.h"
#include "unprivileged.h"

namespace kelmor::filesystem {
namespace {

using testing::faulty_filesystem;
using testing::temp_tree;

// Every yielded path, stopping at the first error as callers do.
std::vector<std::string> walk(const base_filesystem& fs, const path& root, std::error_code& ec) {
    std::vector<std::string> seen;
    // The increment takes no error argument: it reports through the ec given to the constructor,
    // so ec must outlive the iterator.
    for (recursive_directory_iterator it(fs, root, ec); !it.at_end(); ++it) {
        // An error does not always move the iterator to the end. After a failed descent it stays
        // on the folder, and without this check that path would be recorded again.
        if (ec) break;
        seen.push_back(it->path.toUnixyPath());
        EXPECT_EQ(it->fs, &fs);
    }
    return seen;
}

// A text that is absent gives seen.size(), one past the last valid index.
std::size_t index_of(const std::vector<std::string>& seen, const std::string& text) {
    return static_cast<std::size_t>(std::find(seen.begin(), seen.end(), text) - seen.begin());
}

TEST(DirectoryWalk, YieldsEachFolderRightBeforeItsContent) {
    temp_tree tree;
    tree.make_folder("x");
    tree.make_folder("x/b");
    tree.make_file("x/b/c");
    tree.make_folder("x/b/empty");
    tree.make_folder("x/b/deep");
    tree.make_folder("x/b/deep/er");
    tree.make_file("x/d");
    tree.make_folder("x/e");
    const posix_filesystem fs;
    std::error_code ec;
    const std::vector<std::string> seen = walk(fs, tree.at("x"), ec);
    EXPECT_FALSE(ec);

    std::vector<std::string> expected;
    for (const char* name : {"b", "b/c", "b/empty", "b/deep", "b/deep/er", "d", "e"}) expected.push_back(tree.text("x/" + std::string(name)));
    // The order of siblings within a folder is up to the filesystem, so the set of paths is
    // compared sorted, and the order is checked separately on the unsorted list.
    std::vector<std::string> sorted_seen = seen, sorted_expected = expected;
    std::sort(sorted_seen.begin(), sorted_seen.end());
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(sorted_seen, sorted_expected);

    // Pre-order: a folder's whole content follows it before anything else.
    const std::size_t b = index_of(seen, tree.text("x/b"));
    // The folder b has four descendants, which must fill the four places after it: with b at index
    // 2, they take 3 to 6.
    for (const char* inside : {"x/b/c", "x/b/empty", "x/b/deep", "x/b/deep/er"}) {
        const std::size_t at = index_of(seen, tree.text(inside));
        EXPECT_GT(at, b) << inside;
        EXPECT_LE(at, b + 4) << inside;
    }
    // The only entry inside "deep" has to come directly after it, whatever order its siblings
    // take.
    EXPECT_EQ(index_of(seen, tree.text("x/b/deep/er")), index_of(seen, tree.text("x/b/deep")) + 1);
    for (const auto& text : seen) EXPECT_EQ(text.find("NULL"), std::string::npos) << text;
}

TEST(DirectoryWalk, NeverDescendsThroughLinks) {
    temp_tree tree;
    tree.make_folder("root");
    tree.make_folder("elsewhere");
    tree.make_file("elsewhere/hidden");
    tree.make_link("root/to_elsewhere", tree.text("elsewhere"));
    tree.make_link("root/loop", "..");  // a cycle, were links followed
    tree.make_link("root/self", "self");
    tree.make_link("root/dangling", "nothing");
    tree.make_fifo("root/pipe");
    const posix_filesystem fs;
    std::error_code ec;
    std::vector<std::string> seen;
    // The bound turns an endless walk into a failure. Following the cycle could cause one, and so
    // could opening the pipe, since opening a FIFO for reading blocks until there is a writer.
    ASSERT_TRUE(testing::finishes_within(std::chrono::seconds(10), [&] { seen = walk(fs, tree.at("root"), ec); }));
    EXPECT_FALSE(ec);
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected;
    // Already in alphabetical order, because it is compared with the sorted result.
    for (const char* name : {"dangling", "loop", "pipe", "self", "to_elsewhere"}) expected.push_back(tree.text("root/" + std::string(name)));
    EXPECT_EQ(seen, expected);
}

TEST(DirectoryWalk, EmptyMissingOrNonFolderRoots) {
    temp_tree tree;
    tree.make_folder("empty");
    tree.make_file("file");
    const posix_filesystem fs;
    struct root_case {
        const char* name;
        // No value stands for a valid root without entries. That iterator is at its end as well,
        // so only ec tells an empty folder from a failed open.
        std::optional<std::errc> error;
    };
    for (const root_case c : {root_case{"empty", std::nullopt}, root_case{"missing", std::errc::no_such_file_or_directory},
                              root_case{"file", std::errc::not_a_directory}}) {
        std::error_code ec;
        const recursive_directory_iterator it(fs, tree.at(c.name), ec);
        EXPECT_TRUE(it.at_end()) << c.name;
        if (c.error) {
            EXPECT_EQ(ec, *c.error) << c.name;
        } else {
            EXPECT_FALSE(ec) << c.name;
        }
    }
}

TEST(DirectoryWalk, EntriesKeepTheFormOfTheRoot) {
    temp_tree tree;
    tree.make_folder("x");
    tree.make_folder("x/y");
    tree.make_file("x/y/z");
    // Created before the chdir, so it saves the original folder. It is also declared after the
    // tree and therefore destroyed first, which moves the process out of the tree before the
    // tree's own destructor runs.
    testing::cwd_guard restore;
    ASSERT_EQ(::chdir(tree.root().toUnixyPath().c_str()), 0);
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_EQ(walk(fs, path::fromUnixyPath("x"), ec), (std::vector<std::string>{"x/y", "x/y/z"}));
    // The leading "./" and the trailing slash do not show up in the entries.
    EXPECT_EQ(walk(fs, path::fromUnixyPath("./x/"), ec), (std::vector<std::string>{"x/y", "x/y/z"}));
    EXPECT_EQ(walk(fs, tree.at("x"), ec), (std::vector<std::string>{tree.text("x/y"), tree.text("x/y/z")}));
}

TEST(DirectoryWalk, CopiesShareOneWalk) {
    temp_tree tree;
    tree.make_folder("r");
    tree.make_file("r/a");
    tree.make_file("r/b");
    const posix_filesystem fs;
    std::error_code ec;
    recursive_directory_iterator first(fs, tree.at("r"), ec);
    recursive_directory_iterator second = first;
    // The text is copied out now, because the next increment changes the entry that first refers
    // to.
    const std::string before = first->path.toUnixyPath();
    // Advancing one copy moves both, as they share their position. The folder has two entries, so
    // this step reaches the second, and the step through first then ends the walk for both.
    ++second;
    EXPECT_NE(first->path.toUnixyPath(), before);
    EXPECT_EQ(first->path, second->path);
    ++first;
    EXPECT_TRUE(second.at_end());
    ++second;  // nothing happens at the end
    EXPECT_TRUE(second.at_end());
    EXPECT_FALSE(ec);
}

TEST(DirectoryWalk, AnUnreadableSubfolderIsYieldedAndTheNextStepReportsIt) {
    temp_tree tree;
    tree.make_folder("r");
    tree.make_folder("r/locked");
    tree.make_file("r/locked/secret");
    ASSERT_EQ(::chmod(tree.text("r/locked").c_str(), 0), 0);
    // Root ignores permission bits, so the locked folder gives an error only without privileges.
    // The body returns a description of what went wrong, and an empty text means success.
    const std::string failure = testing::run_unprivileged([&]() -> std::string {
        const posix_filesystem fs;
        std::error_code ec;
        recursive_directory_iterator it(fs, tree.at("r"), ec);
        if (ec || it.at_end()) return "root not entered: " + ec.message();
        if (it->path != tree.at("r/locked")) return "first entry is " + it->path.toUnixyPath();
        // The folder was yielded before any attempt to open it; this step tries to enter it and
        // gets the error.
        ++it;
        if (ec != std::errc::permission_denied) return "descent gave: " + ec.message();
        // The iterator must still stand on the folder that failed, so a loop that tests only
        // at_end() would not notice the error.
        if (it.at_end() || it->path != tree.at("r/locked")) return "the walk left the subfolder";
        return {};
    });
    EXPECT_EQ(failure, "");
}

TEST(DirectoryWalk, AReadErrorInTheParentAfterASubfolderEndsTheWalk) {
    temp_tree tree;
    tree.make_folder("r");
    tree.make_folder("r/sub");
    tree.make_file("r/sub/inner");
    faulty_filesystem fs;
    // The root's first read yields "sub"; its second read, after sub is done, fails.
    fs.fail_read_dir = faulty_filesystem::read_fault{tree.text("r"), 2, std::errc::io_error};
    std::error_code ec;
    recursive_directory_iterator it(fs, tree.at("r"), ec);
    EXPECT_EQ(it->path, tree.at("r/sub"));
    ++it;
    EXPECT_EQ(it->path, tree.at("r/sub/inner"));
    // This step finds "sub" exhausted, goes back to the root and makes the second read there,
    // which fails. The walk ends, and only ec shows that the end came early.
    ++it;
    EXPECT_TRUE(it.at_end());
    EXPECT_EQ(ec, std::errc::io_error);
}

TEST(DirectoryWalk, AFailedKindQueryEndsTheWalk) {
    temp_tree tree;
    tree.make_folder("r");
    tree.make_file("r/only");
    faulty_filesystem fs;
    // The key has to equal the entry's Unixy text exactly, since faults are looked up by that
    // text.
    fs.fail_symlink_status[tree.text("r/only")] = std::errc::permission_denied;
    std::error_code ec;
    // The constructor already moves to the first entry, so the failed query shows up here, before
    // any increment.
    const recursive_directory_iterator it(fs, tree.at("r"), ec);
    EXPECT_TRUE(it.at_end());
    EXPECT_EQ(ec, std::errc::permission_denied);
}

// A folder that hands out a fixed list of names, whatever they are, and calls every entry a file.
class scripted_filesystem : public base_filesystem {
public:
    explicit scripted_filesystem(std::vector<std::string> names) : names_(std::move(names)) {}

    file_status symlink_status(const path&, std::error_code& ec) const override {
        ec.clear();
        // With every entry a regular file the walk never descends, so only the root is opened.
        return {file_type::regular, 0};
    }
    std::unique_ptr<base_directory> open_directory(const path&, std::error_code& ec) const override {
        ec.clear();
        // Each listing gets its own copy of the names and starts at the first one.
        return std::make_unique<listing>(names_);
    }

private:
    struct listing : base_directory {
        explicit listing(std::vector<std::string> names) : names(std::move(names)) {}
        bool advance(std::error_code&, std::string& name) override {
            // The end is signalled by false together with done, and ec is left alone. The list may
            // hold an empty name, so an empty name by itself cannot mean the end.
            if (next == names.size()) {
                done = true;
                name.clear();
                return false;
            }
            name = names[next++];
            return true;
        }
        // Turns true only after an advance past the last name, not when the last name is handed
        // out.
        bool finished() const override { return done; }
        std::vector<std::string> names;
        std::size_t next = 0;
        bool done = false;
    };
    std::vector<std::string> names_;
};

TEST(DirectoryWalk, NamesThatAreNoPlainNameFollowTheReplaceFilenameRule) {
    // An empty name replaces the last name by nothing; under a lone root the entry is then
    // the empty path, whose parent is the empty path again.
    scripted_filesystem fs({"", "c", "x/y", "d"});
    std::error_code ec;
    // Each name replaces the last part of the entry before it. After "c", which has no parent,
    // "x/y" stands alone; "d" then replaces only "y" and gives "x/d".
    EXPECT_EQ(walk(fs, path::fromUnixyPath("/"), ec), (std::vector<std::string>{"/", "c", "x/y", "x/d"}));
    EXPECT_FALSE(ec);
}

TEST(DirectoryEntry, ReplaceFilenameJoinsToTheParent) {
    directory_entry entry{nullptr, path::fromUnixyPath("/a/b")};
    // Only "b" is replaced, even though the new name has two parts.
    entry.replace_filename(path::fromUnixyPath("c/d"));
    EXPECT_EQ(entry.path, path::fromUnixyPath("/a/c/d"));
    // An absolute path takes the place of the whole entry, parent included.
    entry.replace_filename(path::fromUnixyPath("/z"));
    EXPECT_EQ(entry.path, path::fromUnixyPath("/z"));
    directory_entry bare{nullptr, path::fromUnixyPath("/")};
    // The parent of a lone root is the empty path, so the result is the relative "n" and not "/n".
    bare.replace_filename(path::fromUnixyPath("n"));
    EXPECT_EQ(bare.path, path::fromUnixyPath("n"));
}

}  // namespace
}  // namespace kelmor::filesystem
