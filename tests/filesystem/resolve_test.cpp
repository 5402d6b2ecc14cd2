// Canonical, weakly canonical, relative and absolute forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <utility>
#include <vector>

#include "cwd_guard.h"
#include "filesystem/posix_filesystem.h"
#include "link_table_filesystem.h"
#include "temp_tree.h"
#include "time_bound.h"

namespace kelmor::filesystem {
namespace {

using testing::link_table_filesystem;
using testing::temp_tree;

// Short form that keeps the tables below readable.
path unixy(const std::string& text) { return path::fromUnixyPath(text); }

// The tree's root with its own links resolved (the temporary folder may lie behind one).
path real_root(const temp_tree& tree) {
    // Given a null buffer, realpath allocates the result, which has to be released with free once
    // it is copied into a path.
    char* resolved = ::realpath(tree.root().toUnixyPath().c_str(), nullptr);
    path out = unixy(resolved);
    std::free(resolved);
    return out;
}

// Expected paths are built on the resolved root, because canonical also resolves links that lie
// above the tree.
TEST(Canonical, ResolvesLinksDotsAndRelativePaths) {
    temp_tree tree;
    tree.make_folder("a");
    tree.make_folder("a/b");
    tree.make_file("a/b/f");
    tree.make_link("rel", "a/./b");
    tree.make_link("a/up", "..");
    tree.make_link("abs", tree.text("a/b/f"));
    const path root = real_root(tree);
    const posix_filesystem fs;

    struct canonical_case {
        std::string in, out;
    };
    // Links are resolved before ".." is applied. In "a/up/rel/../b", up leads from a back to the
    // root, rel leads to a/b, ".." gives a, and b ends at a/b. Cancelling "rel/.." as text would
    // look for b in the root, where there is none.
    const std::vector<canonical_case> cases = {
        {"rel/f", "a/b/f"}, {"a/up/rel/../b", "a/b"}, {"abs", "a/b/f"}, {"a/b/../../a/./b", "a/b"},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        EXPECT_EQ(fs.canonical(tree.at(c.in), ec), root / c.out) << c.in;
        EXPECT_FALSE(ec) << c.in;
    }

    testing::cwd_guard restore;
    ASSERT_EQ(::chdir(tree.text("a").c_str()), 0);
    std::error_code ec;
    // A relative path starts at the current folder, here a: up leads to the root and rel/f on to
    // a/b/f.
    EXPECT_EQ(fs.canonical(unixy("up/rel/f"), ec), root / "a/b/f");
}

TEST(Canonical, MissingEntryFailsWithNoSuchFile) {
    temp_tree tree;
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_TRUE(fs.canonical(tree.at("missing"), ec).empty());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

// /a leads to /b and back, once by a relative and once by an absolute target. The time bound turns
// an endless walk into a failed check instead of a stuck run.
TEST(Canonical, ALinkCycleEndsWithTooManyLinks) {
    link_table_filesystem table;
    table.folder("/");
    table.link("/a", "b");
    table.link("/b", "/a");
    std::error_code ec;
    EXPECT_TRUE(testing::finishes_within(std::chrono::seconds(10), [&] { return table.canonical(unixy("/a"), ec); }));
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);

    // On a real tree the status query already sees the cycle.
    temp_tree tree;
    tree.make_link("p", "q");
    tree.make_link("q", "p");
    const posix_filesystem fs;
    EXPECT_TRUE(testing::finishes_within(std::chrono::seconds(10), [&] { return fs.canonical(tree.at("p"), ec); }));
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
}

// Pins the limit from both sides: 40 followed links succeed, and the 41st fails with an empty
// result.
TEST(Canonical, FortyLinksInAChainAreFollowedAndOneMoreIsTooMany) {
    for (const int links : {40, 41}) {
        link_table_filesystem table;
        table.folder("/");
        // Built by appending: "literal" + std::string trips a false g++ 12 warning here.
        const auto name = [](const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); };
        // Link i points to i + 1 by a relative name, and the file stands at the end. For 40 links
        // these are /l0 to /l39, with the file at /l40.
        for (int i = 0; i < links; ++i) table.link(name("/l", i), name("l", i + 1));
        table.file(name("/l", links));
        std::error_code ec;
        const path result = table.canonical(unixy("/l0"), ec);
        if (links == 40) {
            EXPECT_FALSE(ec);
            EXPECT_EQ(result, unixy("/l40"));
        } else {
            EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
            EXPECT_TRUE(result.empty());
        }
    }
}

TEST(WeaklyCanonical, ResolvesTheExistingHeadAndKeepsTheMissingTail) {
    temp_tree tree;
    tree.make_folder("d");
    tree.make_link("via", "d");
    const path root = real_root(tree);
    const posix_filesystem fs;
    struct weak_case {
        std::string in, out;
    };
    // The first row shows both halves at work: via exists and becomes d, while x is missing, so
    // "x/.." is cancelled as text and leaves d/y.
    const std::vector<weak_case> cases = {
        {"via/x/../y", "d/y"},
        {"via/x/y", "d/x/y"},
        {"via", "d"},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        EXPECT_EQ(fs.weakly_canonical(tree.at(c.in), ec), root / c.out) << c.in;
        EXPECT_FALSE(ec) << c.in;
    }

    // With no entries at all the whole path is tail: "." is dropped, "such/.." cancels out and
    // /no/x remains. Missing entries are not an error here, unlike in canonical.
    link_table_filesystem nothing_there;
    std::error_code ec;
    EXPECT_EQ(nothing_there.weakly_canonical(unixy("/no/./such/../x"), ec), unixy("/no/x"));
    EXPECT_FALSE(ec);
}

TEST(Relative, WalksUpFromTheBaseThenDown) {
    link_table_filesystem table;  // nothing exists: both sides stay as written
    struct relative_case {
        std::string p, base, out;
    };
    // The common head is dropped, each base component left over becomes "..", and the rest of the
    // path follows. For /a/b/c from /a/d the head is /a, d costs one ".." and b/c is added. Equal
    // paths give "." and not an empty text.
    const std::vector<relative_case> cases = {
        {"/a/b/c", "/a/d", "../b/c"},
        {"/a/b", "/a/b", "."},
        {"/a", "/a/b/c", "../.."},
        {"/x/y", "/", "x/y"},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        EXPECT_EQ(table.relative(unixy(c.p), unixy(c.base), ec).toUnixyPath(), c.out) << c.p << " from " << c.base;
        EXPECT_FALSE(ec);
    }

    std::error_code ec;
    const path drive = path::fromAbstractPath("/C/a");
    // When no relative form can be given, the path comes back unchanged together with an error, so
    // the result alone does not show the failure.
    EXPECT_EQ(table.relative(drive, unixy("/a"), ec), drive);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(Relative, SeesThroughLinksOnARealTree) {
    temp_tree tree;
    tree.make_folder("a");
    tree.make_folder("a/b");
    tree.make_link("shortcut", "a/b");
    const posix_filesystem fs;
    std::error_code ec;
    // shortcut resolves to a/b before the two sides are compared, which leaves just new. Comparing
    // the texts as written would give ../a/b/new. The entry new need not exist.
    EXPECT_EQ(fs.relative(tree.at("a/b/new"), tree.at("shortcut"), ec), unixy("new"));
    EXPECT_FALSE(ec);
}

TEST(AbsolutePath, JoinsARelativePathToTheResolvedBase) {
    temp_tree tree;
    tree.make_folder("base");
    const posix_filesystem fs;
    std::error_code ec;
    // The base is resolved, hence real_root in the expected path, while x/y is joined on without
    // having to exist.
    EXPECT_EQ(fs.absolute_path(unixy("x/y"), tree.at("base"), ec), real_root(tree) / "base/x/y");
    // A rooted path ignores the base.
    EXPECT_EQ(fs.absolute_path(unixy("/r"), tree.at("base"), ec), unixy("/r"));
    // A base that cannot be resolved leaves the path relative as given, so a caller must check ec
    // before taking the result as absolute.
    EXPECT_EQ(fs.absolute_path(unixy("x"), tree.at("missing"), ec), unixy("x"));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

// Probing for missing entries raises errors inside these calls, and neither those nor a code the
// caller brought along may remain after success. The rows cover the different ways to succeed.
TEST(Resolve, SuccessClearsAStaleErrorCode) {
    link_table_filesystem table;
    table.folder("/");
    table.folder("/d");
    const std::error_code stale = std::make_error_code(std::errc::io_error);
    const std::vector<std::pair<const char*, std::function<path(std::error_code&)>>> calls = {
        {"weakly_canonical, nothing there", [&](std::error_code& ec) { return table.weakly_canonical(unixy("x/y"), ec); }},
        {"weakly_canonical, missing tail", [&](std::error_code& ec) { return table.weakly_canonical(unixy("/d/x"), ec); }},
        {"weakly_canonical, all there", [&](std::error_code& ec) { return table.weakly_canonical(unixy("/d"), ec); }},
        {"absolute_path, rooted", [&](std::error_code& ec) { return table.absolute_path(unixy("/r"), unixy("/d"), ec); }},
        {"absolute_path, relative", [&](std::error_code& ec) { return table.absolute_path(unixy("r"), unixy("/d"), ec); }},
    };
    for (const auto& [name, call] : calls) {
        // The old error is put back for each call, so one call's clearing does not help the next.
        std::error_code ec = stale;
        EXPECT_FALSE(call(ec).empty()) << name;
        EXPECT_FALSE(ec) << name;
    }
}

}  // namespace
}  // namespace kelmor::filesystem
