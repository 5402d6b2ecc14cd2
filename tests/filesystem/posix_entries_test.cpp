// The POSIX filesystem's entry-relative primitives, and the tree algorithms on what only
// descriptor-relative naming can reach or refuse.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faulty_filesystem.h"
#include "filesystem/posix_filesystem.h"
#include "filesystem/recursive_directory_iterator.h"
#include "temp_tree.h"
#include "unprivileged.h"

namespace kelmor::filesystem {
namespace {

using testing::temp_tree;

// The link's target is a real folder with a file inside, so a call that followed the link would
// succeed, and the file's survival shows that none did. The refusals are checked first because the
// last step does remove one of the links.
TEST(PosixEntries, ALinkInThePlaceOfAFolderIsNeverOpenedOrRemovedAsOne) {
    temp_tree tree;
    tree.make_folder("target");
    tree.make_file("target/inner", "kept");
    tree.make_folder("top");
    tree.make_link("top/link", tree.text("target"));
    tree.make_link("top_link", tree.text("target"));
    const posix_filesystem fs;
    std::error_code ec;
    const auto top = fs.open_directory(tree.at("top"), ec);
    ASSERT_FALSE(ec) << ec.message();

    // Both ways of naming an entry are tried: within an open parent folder, and with a null
    // parent, where the path alone has to locate it.
    const base_directory* const parents[] = {top.get(), nullptr};
    for (const base_directory* parent : parents) {
        const path link = parent != nullptr ? tree.at("top/link") : tree.at("top_link");
        EXPECT_EQ(fs.entry_status(parent, link, ec).type, file_type::symlink) << link;
        EXPECT_FALSE(ec) << ec.message();
        // A refused open still returns an object, already finished, so a caller can loop over the
        // result without a null check and learns of the failure from ec alone.
        const auto opened = fs.open_entry_directory(parent, link, ec);
        EXPECT_EQ(ec, std::errc::not_a_directory) << link;
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->finished());
        // The flag says that the caller takes the entry for a folder. With true the link is
        // refused; further down, false removes the link itself and leaves its target alone.
        EXPECT_FALSE(fs.remove_entry(parent, link, true, ec)) << link;
        EXPECT_EQ(ec, std::errc::not_a_directory) << link;
    }
    EXPECT_EQ(tree.read("target/inner"), "kept");
    EXPECT_TRUE(fs.remove_entry(top.get(), tree.at("top/link"), false, ec));
    EXPECT_FALSE(tree.present("top/link"));
    EXPECT_TRUE(tree.present("target/inner"));
}

TEST(PosixEntries, ATreeIsRemovedInTheOpenFolderEvenAfterThatFolderWasRenamed) {
    temp_tree tree;
    tree.make_folder("top");
    tree.make_folder("top/sub");
    tree.make_file("top/sub/file", "held");
    const posix_filesystem fs;
    std::error_code ec;
    const auto top = fs.open_entry_directory(nullptr, tree.at("top"), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_GE(posix_filesystem::descriptor_of(*top), 0);
    // An open descriptor stays with its folder through a rename. From here on top refers to what
    // is now "moved", while the text "top" leads to the new folder made next.
    ASSERT_EQ(::rename(tree.text("top").c_str(), tree.text("moved").c_str()), 0);
    tree.make_folder("top");
    tree.make_folder("top/sub");
    tree.make_file("top/sub/file", "put in its place");

    // The path still reads "top/sub", but the entry is looked up in the open folder, so
    // "moved/sub" goes. A walk from the full path would have deleted the replacement instead.
    EXPECT_TRUE(fs.recursive_remove(top.get(), tree.at("top/sub"), ec)) << ec.message();
    EXPECT_FALSE(tree.present("moved/sub"));
    EXPECT_EQ(tree.read("top/sub/file"), "put in its place");

    // A failed open has no descriptor and reports -1, since 0 would be a valid one.
    const auto missing = fs.open_entry_directory(nullptr, tree.at("missing"), ec);
    EXPECT_EQ(posix_filesystem::descriptor_of(*missing), -1);
}

TEST(PosixEntries, EntriesAreNamedInTheirParentFolder) {
    temp_tree tree;
    tree.make_folder("top");
    tree.make_folder("top/sub");
    tree.make_file("top/sub/file", "x");
    tree.make_file("top/tool", "", 0755);
    const posix_filesystem fs;
    std::error_code ec;
    const auto top = fs.open_directory(tree.at("top"), ec);
    const file_status tool = fs.entry_status(top.get(), tree.at("top/tool"), ec);
    EXPECT_EQ(tool.type, file_type::regular);
    // This is not the raw mode: the file made with 0755, which is 493 in decimal, reports 1.
    EXPECT_EQ(tool.permissions, 1u);
    // A missing entry is an answer, not a failure: the type says not_found and ec stays clear.
    const file_status gone = fs.entry_status(top.get(), tree.at("top/missing"), ec);
    EXPECT_EQ(gone.type, file_type::not_found);
    EXPECT_FALSE(ec);

    const auto sub = fs.open_entry_directory(top.get(), tree.at("top/sub"), ec);
    ASSERT_FALSE(ec) << ec.message();
    std::string name;
    // The folder holds one file, so the first advance must give it. "." and ".." must not come out
    // as entries.
    EXPECT_TRUE(sub->advance(ec, name));
    EXPECT_EQ(name, "file");
    // Removing a folder entry does not empty it first. The file has to go through sub, its own
    // parent, before the same call on "top/sub" can succeed.
    EXPECT_FALSE(fs.remove_entry(top.get(), tree.at("top/sub"), true, ec));
    EXPECT_EQ(ec, std::errc::directory_not_empty);
    EXPECT_TRUE(fs.remove_entry(sub.get(), tree.at("top/sub/file"), false, ec));
    EXPECT_TRUE(fs.remove_entry(top.get(), tree.at("top/sub"), true, ec));
    EXPECT_FALSE(tree.present("top/sub"));

    // Only a plain name of the folder names one of its entries.
    path dot = tree.at("top");
    // Pushed straight into the components, so the path ends in "." whatever the / operator would
    // do with one.
    dot.components.push_back(".");
    // The explicit length of 7 keeps the zero byte and the "b" after it. Passed on as a C string,
    // that name would end early and stand for a different entry, "a".
    for (const path& odd : {tree.at("top/.."), dot, tree.at(std::string("top/a\0b", 7))}) {
        // Cleared so that an error left from the previous round cannot satisfy the check below.
        ec.clear();
        EXPECT_EQ(fs.entry_status(top.get(), odd, ec).type, file_type::unknown) << odd;
        EXPECT_EQ(ec, std::errc::invalid_argument) << odd;
    }
}

TEST(PosixEntries, ADerivedFilesystemIsReachedThroughItsPathPrimitives) {
    temp_tree tree;
    tree.make_folder("top");
    tree.make_file("top/file");
    testing::faulty_filesystem fs;
    // The faults are registered under the entry's full path, while the calls below name it through
    // an open parent. They surface only if the entry calls go through the overridden path
    // functions; otherwise the file would really be removed.
    fs.fail_symlink_status[tree.text("top/file")] = std::errc::device_or_resource_busy;
    fs.fail_remove[tree.text("top/file")] = std::errc::read_only_file_system;
    std::error_code ec;
    const auto top = fs.open_directory(tree.at("top"), ec);
    fs.entry_status(top.get(), tree.at("top/file"), ec);
    EXPECT_EQ(ec, std::errc::device_or_resource_busy);
    EXPECT_FALSE(fs.remove_entry(top.get(), tree.at("top/file"), false, ec));
    EXPECT_EQ(ec, std::errc::read_only_file_system);
    EXPECT_TRUE(tree.present("top/file"));
}

// A chain of folders whose full path is longer than the system takes in one call: only a
// walk that names each entry from its parent folder reaches the bottom.
void make_deep_chain(const temp_tree& tree, const std::string& top, int levels) {
    // 200 bytes fit the usual limit of 255 for one name, so only the whole path becomes too long.
    const std::string name(200, 'd');
    tree.make_folder(top);
    int folder = ::open(tree.text(top).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
        // Each level is made and opened from the one above, whose descriptor is then closed, so at
        // most two are open however deep the chain gets.
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        ASSERT_GE(next, 0);
        folder = next;
    }
    const int file = ::openat(folder, "bottom", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(folder);
}

TEST(PosixEntries, TreesDeeperThanTheLongestPathAreWalkedAndRemoved) {
    temp_tree tree;
    // Each level adds 201 bytes with its slash, so Linux's limit of 4096 is passed by the 21st
    // level at the latest (21 * 201 = 4221).
    constexpr int levels = 30;  // 6000 bytes and more below the root
    make_deep_chain(tree, "deep", levels);
    const posix_filesystem fs;
    std::error_code ec;
    int seen = 0;
    std::string last;
    // The increment takes no error argument; ec is handed over once here, so the loop has to look
    // at it on every step.
    for (recursive_directory_iterator it(fs, tree.at("deep"), ec); !it.at_end(); ++it) {
        if (ec) break;
        ++seen;
        last = it->path.components.back();
    }
    EXPECT_FALSE(ec) << ec.message();
    // 30 folders and the file make 31 entries. Each folder has a single child, so "bottom" coming
    // last means that parents are yielded before their contents.
    EXPECT_EQ(seen, levels + 1);
    EXPECT_EQ(last, "bottom");

    EXPECT_TRUE(fs.recursive_remove(tree.at("deep"), ec)) << ec.message();
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_FALSE(tree.present("deep"));
}

TEST(PosixEntries, AnEntryThatCannotGoLeavesOnlyItsFoldersAndIsTheErrorReported) {
    temp_tree tree;
    tree.make_folder("d", 0755);
    for (const char* name : {"a", "b", "c"}) tree.make_file(std::string("d/") + name);
    tree.make_folder("d/locked", 0755);  // root's: the unprivileged user cannot empty it
    tree.make_file("d/locked/inner");
    tree.make_folder("d/open", 0755);
    tree.make_file("d/open/inner");
    for (const char* mine : {"d", "d/a", "d/b", "d/c", "d/open", "d/open/inner"}) {
        // Deleting an entry takes write permission on the folder that holds it. With "d" and
        // "d/open" handed over, all but the contents of "d/locked" can go.
        ASSERT_EQ(::chown(tree.text(mine).c_str(), testing::unprivileged_id, testing::unprivileged_id), 0) << mine;
    }
    // The check may run in a child process, where a failed EXPECT would be lost, so it returns its
    // finding as text.
    const std::string failure = testing::run_unprivileged([&]() -> std::string {
        const posix_filesystem fs;
        std::error_code ec;
        if (fs.recursive_remove(tree.at("d"), ec)) return "reported success";
        // Because "inner" stays, "d/locked" and "d" cannot be removed either. The first cause must
        // be reported, not the directory_not_empty that follows from it.
        if (ec != std::errc::permission_denied) return "reported " + ec.message();
        return {};
    });
    EXPECT_EQ(failure, "");
    // The siblings must be gone wherever "locked" came in the listing: one refusal does not stop
    // the rest.
    for (const char* gone : {"d/a", "d/b", "d/c", "d/open"}) EXPECT_FALSE(tree.present(gone)) << gone;
    EXPECT_TRUE(tree.present("d/locked/inner"));
}

}  // namespace
}  // namespace kelmor::filesystem
