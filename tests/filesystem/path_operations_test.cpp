// Joins, parents, cutting, leaf names and normalisation.
#include <gtest/gtest.h>

#include "filesystem/path.h"

namespace kelmor::filesystem {
namespace {

// Joins, parents, cuts, leaf names and folding are checked on paths parsed by two helpers, one for
// each text form used here. Where a test has many inputs, a table of rows runs through one loop
// that streams the path or its text, so a failing row names itself. Abstract text serves the rows
// that need a root such as C.
path unixy(const std::string& text) { return path::fromUnixyPath(text); }
path abstract(const std::string& text) { return path::fromAbstractPath(text); }

TEST(PathJoin, RootedRightSideReplacesAndRelativeAppends) {
    struct join_case {
        path left, right, expected;
    };
    // A right side with a root wins outright, while one without takes the left root and adds its
    // names: "/C/a" with "b" gives root C and the names a, b. Joining does not fold, so "a" with
    // ".." keeps both names.
    const std::vector<join_case> cases = {
        {unixy("/x"), unixy("/y"), unixy("/y")},
        {unixy("/x"), unixy("y/z"), unixy("/x/y/z")},
        {unixy("/x"), path(), unixy("/x")},
        {path(), unixy("a"), unixy("a")},
        {abstract("/C/a"), unixy("b"), abstract("/C/a/b")},
        {abstract("/C/a"), abstract("/D"), abstract("/D")},
        {unixy("a"), unixy(".."), unixy("a/..")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.left / c.right, c.expected) << c.left << " / " << c.right;
}

TEST(PathJoin, StringOperatorsReadDifferentForms) {
    const path base = unixy("/x");
    const path joined = base / std::string("/C/a");
    EXPECT_EQ(joined.root, "/");
    EXPECT_EQ(joined.components, (std::vector<std::string>{"C", "a"}));

    path in_place = base;
    // The same text reads differently here: operator/ with a std::string took it as Unixy, root
    // "/" and names C, a, while /= with a literal takes it as abstract, so C becomes the root and
    // replaces that of base.
    in_place /= "/C/a";
    EXPECT_EQ(in_place.root, "C");
    EXPECT_EQ(in_place.components, std::vector<std::string>{"a"});

    path appended = base;
    appended /= "y/z";
    EXPECT_EQ(appended, unixy("/x/y/z"));
}

TEST(PathParent, DropsTheLastNameAndNeverKeepsALoneRoot) {
    EXPECT_EQ(unixy("/a/b").parent_path(), unixy("/a"));
    EXPECT_EQ(unixy("/a").parent_path(), unixy("/"));
    EXPECT_TRUE(unixy("/").parent_path().empty());
    EXPECT_TRUE(path().parent_path().empty());
    EXPECT_TRUE(unixy("a").parent_path().empty());
    EXPECT_EQ(abstract("/C/a").parent_path().root, "C");

    const std::vector<std::string> names = {"a", "b", "c"};
    // The root is passed apart from the names, so a cut from the middle can still be rooted.
    const path cut(names.begin() + 1, names.end(), "/");
    EXPECT_EQ(cut, unixy("/b/c"));
}

TEST(PathEraseFirstN, DropsLeadingNamesAndTheRoot) {
    path p = unixy("/a/b");
    p.erase_first_n(0);
    EXPECT_EQ(p, unixy("/a/b"));
    p.erase_first_n(1);
    EXPECT_EQ(p, unixy("b"));
    EXPECT_FALSE(p.rooted());

    path q = unixy("/a/b");
    // A count beyond the two names empties the path instead of failing.
    q.erase_first_n(5);
    EXPECT_TRUE(q.empty());
}

TEST(PathLeaf, StemAndExtensionSplitAtTheLastDot) {
    struct leaf_case {
        path p;
        std::string stem, extension;
    };
    // A leading dot starts no extension, and with no names at all the root stands in as the leaf.
    const std::vector<leaf_case> cases = {
        {unixy("/d/archive.tar.gz"), "archive.tar", ".gz"},
        {unixy("name"), "name", ""},
        {unixy(".bashrc"), ".bashrc", ""},
        {unixy("a."), "a", "."},
        {unixy("x.y/noext"), "noext", ""},
        {path(), "", ""},
        {abstract("/C"), "C", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.p.stem(), c.stem) << c.p;
        EXPECT_EQ(c.p.extension(), c.extension) << c.p;
    }
}

TEST(PathNormal, FoldsDotDotAgainstTheNameBefore) {
    struct normal_case {
        std::string in, out;
    };
    // A ".." removes the name before it, is dropped at a root, and stays when nothing is left to
    // remove: in "../../a/.." only a goes, leaving "../..".
    const std::vector<normal_case> cases = {
        {"a/b/../c", "a/c"},
        {"../../a/..", "../.."},
        {"/../a", "/a"},
        {"/../../a/../..", "/"},
        {"a/..", "."},
        {"a/b/../../..", ".."},
        {"a/../../b", "../b"},
        {"/a/./b/../../c", "/c"},
    };
    for (const auto& c : cases) EXPECT_EQ(unixy(c.in).lexically_normal().toUnixyPath(), c.out) << c.in;
    EXPECT_TRUE(unixy("a/..").lexically_normal().empty());

    // Names that are not "." come only from a hand-built path; they fold like the parsed ones.
    path with_dots;
    // Parsing drops ".", so the names are set directly; ".." must remove b, not the dot.
    with_dots.components = {"a", ".", "b", ".."};
    EXPECT_EQ(with_dots.lexically_normal(), unixy("a"));
}

}  // namespace
}  // namespace kelmor::filesystem
