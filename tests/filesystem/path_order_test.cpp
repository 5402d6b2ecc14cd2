// The three-way comparison and the ordering functors of path-keyed containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "filesystem/path.h"

namespace kelmor::filesystem {
namespace {

// Two ways of ordering paths are pinned down: compare(), which == and < must agree with, and the
// functors that look at the number of names first. Tables check single pairs, then sorting and
// keyed containers show the same rules at work. Expected positions follow from the rules, so
// changing a tie-break changes the results here.
path unixy(const std::string& text) { return path::fromUnixyPath(text); }
path abstract(const std::string& text) { return path::fromAbstractPath(text); }

TEST(PathCompare, RootsThenNamesAsUnsignedBytes) {
    struct compare_case {
        path a, b;
        int expected;
    };
    const std::vector<compare_case> cases = {
        {unixy("a"), unixy("a"), 0},
        {unixy("z/z"), unixy("/a"), -1},  // relative before rooted: the empty root is smaller
        {unixy("a"), unixy("a/b"), -1},
        {unixy("a/b"), unixy("a"), 1},
        {unixy("a/b"), unixy("a/c"), -1},
        {unixy("b"), unixy("a/z"), 1},
        {unixy("\xc3\xa9"), unixy("z"), 1},  // bytes above 0x7f sort after ASCII
        {abstract("/C/a"), abstract("/D/a"), -1},
        {abstract("//a"), abstract("/C/a"), -1},  // "/" < "C"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.compare(c.b), c.expected) << c.a.toAbstractPath() << " vs " << c.b.toAbstractPath();
        // Swapping the sides must flip the sign exactly, which also pins the result to -1, 0 or 1.
        EXPECT_EQ(c.b.compare(c.a), -c.expected);
        EXPECT_EQ(c.a == c.b, c.expected == 0);
        EXPECT_EQ(c.a < c.b, c.expected < 0);
    }
}

TEST(PathOrder, FastCompareCountsFirstThenNamesFromTheInnermost) {
    const fast_path_compare less;
    struct order_case {
        path a, b;
        bool a_first;
    };
    // The count comes first, so "z" precedes "a/b". With equal counts, names are compared from the
    // last one back: "b/a" and "a/a" tie on a, then b against a puts the first path later.
    const std::vector<order_case> cases = {
        {unixy("z"), unixy("a/b"), true},
        {unixy("a/b"), unixy("z"), false},
        {unixy("x/a"), unixy("w/b"), true},  // the last names decide first
        {unixy("a"), unixy("ab"), true},
        {unixy("ab"), unixy("a"), false},
        {unixy("b/a"), unixy("a/a"), false},
        {unixy("a/\xc3\xa9"), unixy("a/z"), false},
        {unixy("a"), unixy("/a"), true},  // equal names: roots decide
        {unixy("/a"), unixy("/a"), false},
        {path(), unixy("/"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(less(c.a, c.b), c.a_first) << c.a.toAbstractPath() << " vs " << c.b.toAbstractPath();
    }
}

TEST(PathOrder, CountFirstOrdersPutParentsOrChildrenFirst) {
    std::vector<path> paths = {unixy("/a/b/c"), unixy("/b"), unixy("/a"), unixy("/a/b"), unixy("/a/c")};

    // std::sort is not stable, so the functor itself has to settle equal counts: "/b" comes before
    // "/a" in the input and after it in the result.
    std::sort(paths.begin(), paths.end(), shortest_path_first());
    EXPECT_EQ(paths, (std::vector<path>{unixy("/a"), unixy("/b"), unixy("/a/b"), unixy("/a/c"), unixy("/a/b/c")}));

    // Only the count is reversed; paths of equal length still run upwards, "/a/b" before "/a/c".
    std::sort(paths.begin(), paths.end(), longest_path_first());
    EXPECT_EQ(paths, (std::vector<path>{unixy("/a/b/c"), unixy("/a/b"), unixy("/a/c"), unixy("/a"), unixy("/b")}));
}

TEST(PathOrder, ContainersKeyedByPathFindEqualPaths) {
    std::set<path> by_compare = {unixy("/a/b"), unixy("a"), unixy("/a")};
    EXPECT_EQ(by_compare.begin()->toUnixyPath(), "a");
    // Extra slashes and "." vanish in parsing, so this text yields an equal key.
    EXPECT_EQ(by_compare.count(unixy("//a/./b")), 1u);

    // One name puts "z" first; then a before b in the last place puts "x/a" ahead of "w/b", giving
    // the values 3, 1, 2.
    std::map<path, int, fast_path_compare> by_fast = {{unixy("x/a"), 1}, {unixy("w/b"), 2}, {unixy("z"), 3}};
    EXPECT_EQ(by_fast.begin()->second, 3);
    EXPECT_EQ(by_fast.at(unixy("w/b/")), 2);
    EXPECT_EQ(std::next(by_fast.begin())->second, 1);
}

}  // namespace
}  // namespace kelmor::filesystem
