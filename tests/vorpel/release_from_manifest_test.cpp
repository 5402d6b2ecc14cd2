/*
 * Feeds manifest texts to the release parser through `fromText` and compares the resulting
 * release, and the text it reports, with what is expected. The first tests cover manifests that
 * are accepted and how their files, folders, links and sources are filled in; the later ones cover
 * entries that make the release invalid. Several tests pass the release on to
 * `computeUpdateSolution` with an empty release as the installed one, so the effect on the plan is
 * checked too. Each test builds its own manifest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/posix_filesystem.h"
#include "manifest_text.h"
#include "tests/fixtures/temp_folder.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;
using namespace testing::manifest_text;

// Only `bin` and `share/empty` are declared as folders; `lib`, `lib/v1` and `share` must come from
// the paths below them.
TEST(ReleaseFromManifest, ALegitimateManifestGivesItsReleaseUntouched) {
    const built b = fromText(manifest({
        {"bin", directoryEntry},
        {"bin/run", fileEntry(R"("lzma": )" + download(c40, 2, "http://127.0.0.1/run.lzma") + R"(, "raw": )" +
                                  download(a40, 9, "http://127.0.0.1/run"),
                              true)},
        {"lib/v1/core.dylib", rawFile(b40)},
        {"lib/current", linkEntry("v1")},
        {"lib/v1/up", linkEntry("../../bin/./run")},
        {"share/empty", directoryEntry},
        {"copy.dylib", rawFile(b40)},
    }));
    // Comparing with the empty string also rules out warnings that would leave the release valid.
    EXPECT_EQ(b.errors, "");
    ASSERT_TRUE(b.r.valid);
    EXPECT_EQ(b.r.directories, (release::path_set{p("bin"), p("lib"), p("lib/v1"), p("share"), p("share/empty")}));
    ASSERT_EQ(b.r.files.size(), 3u);
    // A file takes its SHA-1 and size from the raw form, so `bin/run` has a40 and 9 bytes, not the
    // c40 and 2 bytes of its lzma form.
    EXPECT_EQ(b.r.files.at(p("bin/run")), (file_entry{a40, true, 9}));
    EXPECT_EQ(b.r.files.at(p("copy.dylib")), (file_entry{b40, false, 3}));
    EXPECT_EQ(b.r.links.at(p("lib/current")), p("v1"));
    // The "." in the target is dropped but the leading ".." parts stay. Read from `lib/v1`, two
    // levels up is the top, and `bin/run` is found below it.
    EXPECT_EQ(b.r.links.at(p("lib/v1/up")), p("../../bin/run"));
    // Sources are keyed by the content, smallest first.
    ASSERT_EQ(b.r.sources.size(), 2u);
    // The key is the SHA-1 of the raw content, even for the lzma source, whose own served SHA-1 is
    // c40.
    const release::source_set& run = b.r.sources.at(a40);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(*run.begin(), (source_entry{2, CompressionType::Lzma, c40, "http://127.0.0.1/run.lzma", 2}));
    // `lib/v1/core.dylib` and `copy.dylib` have the same content and equal raw sources, so the set
    // keeps one element for both.
    EXPECT_EQ(b.r.sources.at(b40).size(), 1u);
}

TEST(ReleaseFromManifest, DownloadsBecomeSourcesByTheirNames) {
    const built b = fromText(manifest({
        // lzma and raw of equal size: one element of the set, the first inserted (lzma).
        {"equal", fileEntry(R"("lzma": )" + download(c40, 5) + R"(, "raw": )" + download(a40, 5))},
        // RAW is not the raw entry, but its compression is Raw; xz is of unknown compression.
        {"names", fileEntry(R"("RAW": )" + download(c40, 7) + R"(, "raw": )" + download(b40, 9) + R"(, "xz": )" +
                            download(c40, 3))},
        // The raw entry without an address still gives the file's SHA-1 and size.
        {"no-raw-url", fileEntry(R"("lzma": )" + download(a40, 1) + R"(, "raw": )" + download(c40, 8, ""))},
    }));
    // A form without an address is dropped with a line of its own, and the release stays valid as
    // long as the file has another source.
    ASSERT_TRUE(b.r.valid) << b.errors;
    EXPECT_EQ(b.errors, "ignoring raw source of no-raw-url without an URL...\n");

    const release::source_set& equal = b.r.sources.at(a40);
    ASSERT_EQ(equal.size(), 1u);
    EXPECT_EQ(equal.begin()->compression, CompressionType::Lzma);

    // Walks the set in its own order, by size: xz with 3, RAW with 7, raw with 9. Order by name
    // would give RAW, raw, xz and so put Unknown last.
    std::vector<CompressionType> names;
    for (const source_entry& s : b.r.sources.at(b40)) names.push_back(s.compression);
    EXPECT_EQ(names, (std::vector<CompressionType>{CompressionType::Unknown, CompressionType::Raw, CompressionType::Raw}));

    // The only source left for c40 is the lzma one of 1 byte, yet the file keeps the 8 bytes of
    // its raw entry.
    EXPECT_EQ(b.r.files.at(p("no-raw-url")), (file_entry{c40, false, 8}));
    ASSERT_EQ(b.r.sources.at(c40).size(), 1u);
    EXPECT_EQ(b.r.sources.at(c40).begin()->compression, CompressionType::Lzma);
}

TEST(ReleaseFromManifest, AnUnknownFormOfEqualSizeNeverShadowsTheRawOne) {
    // "abc" sorts before "raw"; inserted first, it would have taken the raw form's place.
    const built b = fromText(manifest({{"f", fileEntry(R"("abc": )" + download(c40, 5) + R"(, "raw": )" + download(a40, 5))}}));
    ASSERT_TRUE(b.r.valid) << b.errors;
    ASSERT_EQ(b.r.sources.at(a40).size(), 1u);
    EXPECT_EQ(b.r.sources.at(a40).begin()->compression, CompressionType::Raw);
    // Nothing is installed in the empty release, so the content of f has to be downloaded and the
    // plan shows which form was picked.
    const update_solution plan = computeUpdateSolution(p("/stage"), release(), b.r);
    ASSERT_TRUE(plan.valid);
    ASSERT_EQ(plan.downloads.size(), 1u);
    EXPECT_EQ(plan.downloads[0].compression, CompressionType::Raw);
}

TEST(ReleaseFromManifest, AnUnknownFormOfAnotherFileNeverShadowsTheRawOne) {
    // Both files hold one content: the first offers it only in an unknown form, the second raw,
    // of the same size.
    const built b = fromText(manifest({{"a", fileEntry(R"("raw": )" + download(a40, 5, "") + R"(, "xz": )" + download(c40, 5))},
                                       {"b", fileEntry(R"("raw": )" + download(a40, 5))}}));
    // File a has no usable raw form but still counts as valid through its xz source. The errors
    // are printed only on failure and not compared, because dropping a form without an address
    // writes a line.
    ASSERT_TRUE(b.r.valid) << b.errors;
    const update_solution plan = computeUpdateSolution(p("/stage"), release(), b.r);
    ASSERT_TRUE(plan.valid);
    // Both files need a40, so one download serves the two of them.
    ASSERT_EQ(plan.downloads.size(), 1u);
    EXPECT_EQ(plan.downloads[0].compression, CompressionType::Raw);
}

// Each manifest breaks one rule, and the whole error text is compared, so an extra or missing line
// fails too.
TEST(ReleaseFromManifest, BrokenEntriesAreReportedAndMakeTheReleaseInvalid) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> entries;
        std::string errors;
    };
    // Without a raw entry there is nothing to take the file's SHA-1 and size from, even when
    // another form can be downloaded. A link with no target and one with an empty target give the
    // same line. `x/./y` and `x/y` are different keys in the text but become the same path, so the
    // second is a duplicate.
    const std::vector<Case> cases = {
        {{{"f", fileEntry(R"("lzma": )" + download(a40, 1))}}, "File f has no raw download entry.\n"},
        {{{"f", fileEntry(R"("lzma": )" + download(b40, 1, "") + R"(, "raw": )" + download(a40, 1, ""))}},
         "ignoring lzma source of f without an URL...\nignoring raw source of f without an URL...\n"
         "file f, has no downloads... it's pure bad.\n"},
        {{{"l", R"({"type": "Link"})"}}, "symlink l target is empty...\n"},
        {{{"l", linkEntry("")}}, "symlink l target is empty...\n"},
        {{{"x/./y", rawFile()}, {"x/y", rawFile()}}, "we already have this path... x/y\n"},
    };
    for (const Case& c : cases) {
        const built b = fromText(manifest(c.entries));
        EXPECT_FALSE(b.r.valid) << c.errors;
        EXPECT_EQ(b.errors, c.errors);
    }
}

TEST(ReleaseFromManifest, EveryFolderAboveAnEntryIsAFolderOfTheRelease) {
    // Listed after the deeper entries, and before them; one chain 300 levels deep.
    std::string deep = "z";
    // Starts from one "z" and adds 299 more, which makes 300 levels.
    for (int i = 0; i < 299; ++i) deep += "/z";
    const built b = fromText(manifest({
        {"a/b", directoryEntry}, {"a/b/c/d/f", rawFile()}, {"a/b/x", rawFile()}, {"a/q/r", linkEntry("../b")},
        {deep + "/f", rawFile()}, {deep + "/g", rawFile()}, {"z/z/h", rawFile()},
    }));
    ASSERT_TRUE(b.r.valid) << b.errors;
    // `a/q` is there only because of the link below it; the link `a/q/r` itself is not a folder.
    // `a/b` is both declared and implied, and appears once.
    release::path_set expected{p("a"), p("a/b"), p("a/b/c"), p("a/b/c/d"), p("a/q")};
    // Climbs from the deepest folder to `z`, adding every prefix, and stops when the parent is
    // empty. `z/z/h` adds no folder beyond these.
    for (path folder = p(deep); !folder.empty(); folder = folder.parent_path()) expected.insert(folder);
    EXPECT_EQ(b.r.directories, expected);
}

TEST(ReleaseFromManifest, SizesUpToTheLargestSigned64BitValueAreKept) {
    // This is 2^63 - 1. As the only file it is also the total of the release, so the limit on the
    // sum is met exactly and must still be accepted.
    const std::uint64_t largest = 9223372036854775807ull;
    const built b = fromText(manifest({{"f", fileEntry(R"("raw": )" + download(a40, largest))}}));
    ASSERT_TRUE(b.r.valid) << b.errors;
    EXPECT_EQ(b.r.files.at(p("f")).size, largest);
}

TEST(ReleaseFromManifest, AnUnreadableTextGivesAnEmptyInvalidRelease) {
    // The text ends right after the "files" key, so it is not complete JSON.
    const built b = fromText("{\"files\": ");
    EXPECT_FALSE(b.r.valid);
    EXPECT_TRUE(b.r.files.empty() && b.r.directories.empty() && b.r.links.empty() && b.r.sources.empty());
}

TEST(ReleaseFromManifest, FromAFileReadsTheWholeText) {
    kelmor_test::TempFolder folder;
    {
        // The stream lives in its own block so that it is flushed and closed before the file is
        // read below.
        std::ofstream out(folder / "manifest.json");
        out << manifest({{"bin/run", rawFile()}});
    }
    kelmor::filesystem::posix_filesystem fs;
    // Starts out as an error, so the check below proves that a successful read clears it.
    std::error_code ec = std::make_error_code(std::errc::io_error);
    const release read = release::fromVorpelManifestFile(fs, p(folder / "manifest.json"), ec);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.files.count(p("bin/run")), 1u);

    // Reuses the code just found clear, so the error seen next can only come from this call.
    const release missing = release::fromVorpelManifestFile(fs, p(folder / "absent.json"), ec);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(missing.valid);
}

// A chain of links l1 -> l2 -> ... -> ln -> file, which a lookup by the system follows n times.
std::string linkName(int i) {
    std::string name = "l";
    name += std::to_string(i);
    return name;
}

// `linkChain(3)` gives l1 -> l2, l2 -> l3 and l3 -> file, plus the file itself, so resolving l1
// takes three substitutions.
std::vector<std::pair<std::string, std::string>> linkChain(int n) {
    std::vector<std::pair<std::string, std::string>> entries{{"file", rawFile()}};
    for (int i = 1; i <= n; ++i) entries.emplace_back(linkName(i), linkEntry(i == n ? "file" : linkName(i + 1)));
    return entries;
}

TEST(ReleaseFromManifest, LinkChainsAreTakenAsLongAsTheSystemFollowsThemAndNoLonger) {
    // Taken from the filesystem class rather than written as a number, so the test follows the
    // limit if it changes.
    const int longest = kelmor::filesystem::base_filesystem::max_link_substitutions;
    const built fits = fromText(manifest(linkChain(longest)));
    EXPECT_TRUE(fits.r.valid) << fits.errors;
    EXPECT_EQ(fits.errors, "");
    // With one link more, l1 needs longest + 1 substitutions while l2 needs exactly longest, which
    // is why a single line is expected.
    const built tooLong = fromText(manifest(linkChain(longest + 1)));
    EXPECT_FALSE(tooLong.r.valid);
    // Only the first link is one link too many from its end.
    EXPECT_EQ(tooLong.errors, "symlink l1 target l2 does not resolve inside the release...\n");
}

// Every entry of this corpus would have the updater write, link or stage outside the folders it
// owns, or makes no sense as one tree. Each must give an invalid release, and so no plan.
struct Hostile {
    // Also becomes the last part of the test's name, so it must be unique in the corpus and hold
    // only letters, digits and underscores.
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* reason;  // a part of the line that reports it
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failing case would be shown as raw bytes.
void PrintTo(const Hostile& h, std::ostream* out) { *out << h.name; }

class HostileManifest : public ::testing::TestWithParam<Hostile> {};

// Checks both stages: the parser must refuse the manifest, and the planner, handed that release
// anyway, must return an invalid plan with no operations or downloads.
TEST_P(HostileManifest, GivesAnInvalidReleaseAndNoPlan) {
    const built b = fromText(manifest(GetParam().entries));
    EXPECT_FALSE(b.r.valid);
    EXPECT_NE(b.errors.find(GetParam().reason), std::string::npos) << b.errors;  // each refusal says why
    const update_solution plan = computeUpdateSolution(p("/stage"), release(), b.r);
    EXPECT_FALSE(plan.valid);
    EXPECT_TRUE(plan.operations.empty());
    EXPECT_TRUE(plan.downloads.empty());
    // Whatever was kept stays inside the folder.
    for (const auto& [file, entry] : b.r.files) EXPECT_FALSE(file.rooted() || file.empty()) << file;
}

// Has the right length and only hex digits, so upper case is the sole reason for refusing it.
const std::string upper40(40, 'A');

// Some cases need tracing. `EscapeThroughAnotherLink`: `x/y` leads from x to the top, so `x/y/..`
// is one level outside. `DeepLinkTargetAbove`: from `a/b`, three levels up is one more than there
// are. `NulInPath`: the JSON escape becomes a NUL byte, which the report shows as \0.
// `SizesAddingUpBeyondTheSignedRange`: each size of 2^62 is in range, but the two add up to 2^63,
// one past the limit.
INSTANTIATE_TEST_SUITE_P(
    Corpus, HostileManifest,
    ::testing::Values(
        Hostile{"EmptyPath", {{"", rawFile()}}, "path  is not a plain relative path"},
        Hostile{"DotPath", {{"./", rawFile()}}, "path ./ is not"},
        Hostile{"RootedPath", {{"/etc/launchd.conf", rawFile()}}, "path /etc/launchd.conf is not"},
        Hostile{"RootedFolder", {{"/tmp/x", directoryEntry}}, "path /tmp/x is not"},
        Hostile{"ParentPath", {{"../outside", rawFile()}}, "path ../outside is not"},
        Hostile{"ParentInside", {{"a/../../outside", rawFile()}}, "path a/../../outside is not"},
        Hostile{"ParentOfLink", {{"a/..", linkEntry("b")}}, "path a/.. is not"},
        Hostile{"NulInPath", {{"a\\u0000b", rawFile()}}, "path a\\0b is not"},
        Hostile{"UpperCaseSha1", {{"f", rawFile(upper40)}}, "File f has a malformed raw SHA-1"},
        Hostile{"ShortSha1", {{"f", rawFile(std::string(39, 'a'))}}, "File f has a malformed raw SHA-1"},
        Hostile{"PathAsSha1", {{"f", rawFile("../../../../../../../Library/LaunchAgents/x")}}, "File f has a malformed raw SHA-1"},
        Hostile{"EmptySha1", {{"f", rawFile("")}}, "File f has a malformed raw SHA-1"},
        Hostile{"BadSourceSha1", {{"f", fileEntry(R"("lzma": )" + download("../x", 1) + R"(, "raw": )" + download(a40, 3))}}, "lzma source of f has a malformed SHA-1"},
        Hostile{"RootedLinkTarget", {{"l", linkEntry("/Users")}}, "symlink l target /Users does not resolve inside"},
        Hostile{"LinkTargetAbove", {{"l", linkEntry("..")}}, "symlink l target .. does not"},
        Hostile{"DeepLinkTargetAbove", {{"a/b/l", linkEntry("../../../x")}}, "symlink a/b/l target ../../../x does not"},
        Hostile{"LinkTargetNul", {{"l", linkEntry("a\\u0000b")}}, "symlink l target a\\0b does not"},
        Hostile{"EscapeThroughAnotherLink", {{"x/y", linkEntry("..")}, {"z", linkEntry("x/y/..")}}, "symlink z target x/y/.. does not"},
        // The disks of the platform ignore case: X/Y is the link x/y there.
        Hostile{"EscapeThroughALinkSpeltInAnotherCase", {{"x/y", linkEntry("..")}, {"z", linkEntry("X/Y/..")}}, "symlink z target X/Y/.. does not"},
        // There A is the link a, so A/l is read from the folder a leads to.
        Hostile{"EscapeFromAFolderThatIsALinkInAnotherCase", {{"a", linkEntry(".")}, {"A/l", linkEntry("..")}}, "symlink A/l target .. does not"},
        Hostile{"LinksDifferingOnlyInCase", {{"x/y", linkEntry(".")}, {"x/Y", linkEntry("../a/b")}}, "differ only in case"},
        Hostile{"LinkLoop", {{"a", linkEntry("b")}, {"b", linkEntry("a")}}, "symlink a target b does not"},
        Hostile{"FileAndFolder", {{"a", rawFile()}, {"a/b", rawFile()}}, "path a is listed as a file and as a directory"},
        Hostile{"FileAndDeclaredFolder", {{"a", rawFile()}, {"a/b", directoryEntry}}, "path a is listed as a file and as a directory"},
        Hostile{"FileThroughLink", {{"lib", linkEntry("/usr/lib")}, {"lib/x", rawFile()}}, "path lib is listed as a symlink and as a directory"},
        // The updater adds sizes up in signed 64-bit sums.
        Hostile{"SizeBeyondTheSignedRange", {{"f", fileEntry(R"("raw": )" + download(a40, 1ull << 63))}}, "File f has a size out of range: 9223372036854775808."},
        Hostile{"ServedSizeBeyondTheSignedRange", {{"f", fileEntry(R"("lzma": )" + download(b40, ~0ull) + R"(, "raw": )" + download(a40, 3))}}, "lzma source of f has a size out of range: 18446744073709551615..."},
        Hostile{"SizesAddingUpBeyondTheSignedRange", {{"f", fileEntry(R"("raw": )" + download(a40, 1ull << 62))}, {"g", fileEntry(R"("raw": )" + download(b40, 1ull << 62))}}, "the files of the release add up to more than 9223372036854775807 bytes..."},
        Hostile{"LinkAndFolder", {{"d", linkEntry("e")}, {"d/f", directoryEntry}}, "path d is listed as a symlink and as a directory"}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorpel
