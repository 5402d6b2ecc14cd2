/*
 * Checks the plan that computeUpdateSolution makes for turning one release into another. A test
 * describes a current and a target release with chained release_builder calls and passes both
 * through plan(). It then compares the resulting operations and downloads, written as short
 * strings, with lists in exact order. Order matters because the steps build on each other: old
 * entries go before new ones take their names, and folders exist before files are put in them. The
 * parameterized cases cover the choice among several sources of one content.
 */
#include <gtest/gtest.h>

#include "common/src/vorpel/UpdateSolution.h"
#include "release_builder.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;
using testing::content;
using testing::describe;
using testing::downloadedContents;
using testing::release_builder;
using Strings = std::vector<std::string>;

// Downloads land here under the name of their content, and copy steps read from the same path, so
// the tests can predict both ends of that handover.
const path staging = path::fromUnixyPath("/tmp/VorpelStaging");

// The current release comes first; swapping the two would turn an install into a removal.
update_solution plan(const release_builder& current, const release_builder& target) {
    return computeUpdateSolution(staging, current.built, target.built);
}

TEST(UpdateSolution, IdenticalReleasesNeedNothing) {
    release_builder same;
    // A folder, an executable file and a link are all present, and the content has a source, so
    // the empty download list below cannot come from a lack of sources.
    same.dir("bin").file("bin/run", 'a', true).link("current", "bin").rawSources();
    const update_solution result = plan(same, same);
    EXPECT_TRUE(result.valid);
    EXPECT_TRUE(result.operations.empty());
    EXPECT_TRUE(result.downloads.empty());
}

TEST(UpdateSolution, FreshInstallMakesFoldersParentsFirstThenContentsThenLinks) {
    release_builder target;
    // Entries are added out of order so that the expected order has to come from the planner.
    // Folders go by depth first: b precedes a/x, though plain path order would put a/x ahead of b.
    // Two files share content 'a', which gives four copies but three downloads.
    target.dir("b").dir("a").dir("a/x").dir("a/x/y")
        .file("a/x/y/deep", 'c').file("b/run", 'a', true).file("Top", 'b').file("a/one", 'a')
        .link("a/x/up", "..").rawSources();
    const update_solution result = plan(release_builder(), target);
    ASSERT_TRUE(result.valid);
    // Path order puts upper case first and a folder's name before everything inside it.
    EXPECT_EQ(describe(result), (Strings{"mkdir a", "mkdir b", "mkdir a/x", "mkdir a/x/y", "copy @bbbb Top -x",
                                         "copy @aaaa a/one -x", "copy @cccc a/x/y/deep -x", "copy @aaaa b/run +x",
                                         "link a/x/up -> .."}));
    // One download per content, by the first file in path order that needs it.
    EXPECT_EQ(downloadedContents(result), (Strings{"bbbb", "aaaa", "cccc"}));
    // The first download belongs to Top, the first file in path order, hence content 'b'.
    const download_operation& first = result.downloads.front();
    EXPECT_EQ(first.target, staging / content('b'));
    EXPECT_EQ(first.url, "http://127.0.0.1/" + content('b'));
    EXPECT_EQ(first.source_sha1, content('b'));
    EXPECT_EQ(first.compression, CompressionType::Raw);
}

TEST(UpdateSolution, EmptyTargetRemovesEverythingDeepestFolderFirst) {
    release_builder current;
    current.dir("a").dir("a/b").dir("c").file("a/b/f", 'a').file("c/g", 'b').link("a/l", "b");
    const update_solution result = plan(current, release_builder());
    ASSERT_TRUE(result.valid);
    // A folder can be removed once it is empty, so files and links go first, in one path order,
    // and then a/b before its parent a. Folders of equal depth, a and c, keep path order.
    EXPECT_EQ(describe(result), (Strings{"delete a/b/f", "delete a/l", "delete c/g", "rmdir a/b", "rmdir a", "rmdir c"}));
    EXPECT_TRUE(result.downloads.empty());
}

TEST(UpdateSolution, EachKindOfChangeGetsItsSteps) {
    release_builder current, target;
    // Most names recur in the target below with one property changed, so each expected step can be
    // traced to one difference. Entries that stay the same, such as d and same-link, must yield no
    // step.
    current.dir("d")
        .file("added-nothing", 'a')
        .file("changed", 'a')
        .file("flag", 'b', false)
        .file("flag-and-content", 'b', false)
        .file("resized", 'c', false, 10)
        .file("removed", 'd')
        .link("moved-link", "old")
        .link("same-link", "t")
        .file("becomes-folder", 'a')
        .dir("becomes-link");
    // The file resized keeps content 'c' while its size goes from 10 to 99, and no step is
    // expected: equal content counts as unchanged. The file flag differs in its executable bit
    // alone and gets a perm step without a download, whereas flag-and-content is deleted and
    // copied anew with +x.
    target.dir("d")
        .file("added-nothing", 'a')
        .file("changed", 'e')
        .file("flag", 'b', true)
        .file("flag-and-content", 'f', true)
        .file("resized", 'c', false, 99)
        .file("new", 'a')
        .link("moved-link", "new")
        .link("same-link", "t")
        .dir("becomes-folder")
        .file("becomes-folder/inside", 'f')
        .link("becomes-link", "d")
        .rawSources();
    const update_solution result = plan(current, target);
    ASSERT_TRUE(result.valid);
    // Deleting the file becomes-folder has to precede the mkdir of that name, and the rmdir of
    // becomes-link has to precede its link.
    EXPECT_EQ(describe(result),
              (Strings{"delete becomes-folder", "delete changed", "delete flag-and-content", "delete moved-link",
                       "delete removed", "rmdir becomes-link", "mkdir becomes-folder", "copy @ffff becomes-folder/inside -x",
                       "copy @eeee changed -x", "copy @ffff flag-and-content +x", "copy @aaaa new -x",
                       "link becomes-link -> d", "link moved-link -> new", "perm flag +x"}));
    // Content 'f' serves two files but is listed once. Content 'a' is fetched for new even though
    // the current release already has files with it.
    EXPECT_EQ(downloadedContents(result), (Strings{"ffff", "eeee", "aaaa"}));
}

TEST(UpdateSolution, EqualContentIsFetchedOnceAndProducedForEveryFile) {
    release_builder target;
    target.file("z", 'a').file("m", 'a').file("b", 'a').source('a', CompressionType::Lzma, 4);
    const update_solution result = plan(release_builder(), target);
    ASSERT_TRUE(result.valid);
    // Each of the three files is decompressed from the same staged download, so that download must
    // outlast the first step that reads it.
    EXPECT_EQ(describe(result), (Strings{"decompress @aaaa b -x", "decompress @aaaa m -x", "decompress @aaaa z -x"}));
    ASSERT_EQ(result.downloads.size(), 1u);
    EXPECT_EQ(result.downloads[0].compression, CompressionType::Lzma);
}

TEST(UpdateSolution, OperationFieldsFollowTheirKind) {
    release_builder current, target;
    current.file("gone", 'a').dir("old");
    target.file("new", 'b', true, 1234).link("l", "new").dir("fresh").source('b', CompressionType::Raw, 1234);
    const update_solution result = plan(current, target);
    // The five steps are, in order: delete gone, rmdir old, mkdir fresh, copy new, link l. The
    // indexes 3 and 4 used below rely on this.
    ASSERT_EQ(result.operations.size(), 5u);
    for (const update_operation& op : result.operations) {
        const bool content = op.type == UpdateOperationType::CopyFile;
        // A copy weighs as much as the file's size, here 1234; the other kinds weigh a flat 4096.
        EXPECT_EQ(op.weight, content ? 1234u : 4096u) << describe(op);
        if (op.type != UpdateOperationType::Mklink && !content) {
            EXPECT_TRUE(op.source.empty()) << describe(op);
        }
    }
    EXPECT_EQ(result.operations[3].source, staging / content('b'));
    // For a link, source holds the path of the link itself, not what it points to, which would be
    // new.
    EXPECT_EQ(result.operations[4].source, path::fromUnixyPath("l"));
}

// One row of the source table. Each tuple gives compression, size and kind, in the order in which
// the test unpacks them.
struct SourceChoice {
    const char* name;
    std::vector<std::tuple<CompressionType, std::uint64_t, std::uint32_t>> sources;
    bool valid;
    const char* step;  // empty when the plan is invalid
    // Not read for invalid rows, since the test returns before comparing it.
    CompressionType fetched;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SourceChoice& c, std::ostream* out) { *out << c.name; }

class UpdateSolutionSources : public ::testing::TestWithParam<SourceChoice> {};

TEST_P(UpdateSolutionSources, TheSmallestFetchableSourceIsChosen) {
    const SourceChoice& c = GetParam();
    release_builder target;
    target.file("f", 'a', false, 1000);
    for (const auto& [compression, size, kind] : c.sources) target.source('a', compression, size, kind);
    const update_solution result = plan(release_builder(), target);
    ASSERT_EQ(result.valid, c.valid);
    if (!c.valid) {
        // No half plan whose copy would read a staged file that no download fills.
        EXPECT_TRUE(result.operations.empty());
        EXPECT_TRUE(result.downloads.empty());
        return;
    }
    EXPECT_EQ(describe(result), Strings{c.step});
    ASSERT_EQ(result.downloads.size(), 1u);
    EXPECT_EQ(result.downloads[0].compression, c.fetched);
}

// Kind 2 is the one accepted here; kinds 0, 1 and 3 are passed over. The passed-over sources are
// given size 10 against 1000, so a planner that compared sizes before filtering would pick the
// wrong one. The names must be unique and free of spaces, because they become part of the test
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateSolutionSources,
    ::testing::Values(
        SourceChoice{"LzmaSmaller", {{CompressionType::Lzma, 500, 2}, {CompressionType::Raw, 1000, 2}}, true,
                     "decompress @aaaa f -x", CompressionType::Lzma},
        SourceChoice{"RawSmaller", {{CompressionType::Lzma, 1200, 2}, {CompressionType::Raw, 1000, 2}}, true,
                     "copy @aaaa f -x", CompressionType::Raw},
        SourceChoice{"UnknownSmallerIsPassedOver", {{CompressionType::Unknown, 10, 2}, {CompressionType::Raw, 1000, 2}},
                     true, "copy @aaaa f -x", CompressionType::Raw},
        SourceChoice{"OtherKindIsPassedOver", {{CompressionType::Lzma, 10, 1}, {CompressionType::Raw, 1000, 2}}, true,
                     "copy @aaaa f -x", CompressionType::Raw},
        SourceChoice{"OnlyUnknown", {{CompressionType::Unknown, 10, 2}}, false, "", CompressionType::Raw},
        SourceChoice{"OnlyOtherKinds", {{CompressionType::Raw, 10, 0}, {CompressionType::Lzma, 20, 3}}, false, "",
                     CompressionType::Raw},
        SourceChoice{"NoSources", {}, false, "", CompressionType::Raw}),
    [](const ::testing::TestParamInfo<SourceChoice>& info) { return std::string(info.param.name); });

TEST(UpdateSolution, AnInvalidReleaseGivesAnEmptyInvalidPlan) {
    release_builder good, bad;
    good.file("f", 'a').rawSources();
    bad.file("g", 'b').rawSources().invalid();
    // The invalid release is tried on both sides, as target and as current, since either one must
    // void the plan.
    for (const update_solution& result : {plan(good, bad), plan(bad, good)}) {
        EXPECT_FALSE(result.valid);
        EXPECT_TRUE(result.operations.empty());
        EXPECT_TRUE(result.downloads.empty());
    }
}

}  // namespace
}  // namespace vorpel
