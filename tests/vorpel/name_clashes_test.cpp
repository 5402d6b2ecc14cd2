// A release is installed on case-sensitive disks (which match names exactly) and on
// case-insensitive macOS volumes (which fold every letter and ignore Unicode normalisation).
// Its links must stay inside the component's folder on both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "manifest_text.h"
#include "release_builder.h"

namespace vorpel {
namespace {

using namespace testing::manifest_text;

const std::string eteNfc = "\xC3\xA9t\xC3\xA9";  // été
const std::string eteUpper = "\xC3\x89T\xC3\x89";  // ÉTÉ
const std::string eNfc = "\xC3\xA9";              // é
const std::string eNfd = "e\xCC\x81";             // e + U+0301

std::string ups(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "../";
    return text;
}

std::string deep(int levels) {
    std::string text = "d";
    for (int i = 1; i < levels; ++i) text += "/d";
    return text;
}

struct Escape {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string reason;  // the whole line that reports it
};

void PrintTo(const Escape& e, std::ostream* out) { *out << e.name; }

class EscapeOnSomeDisk : public ::testing::TestWithParam<Escape> {};

TEST_P(EscapeOnSomeDisk, IsRefusedWithALineNamingTheClashingEntries) {
    const built b = fromText(manifest(GetParam().entries));
    EXPECT_FALSE(b.r.valid);
    EXPECT_NE(b.errors.find(GetParam().reason), std::string::npos) << b.errors;
    EXPECT_FALSE(computeUpdateSolution(p("/stage"), release(), b.r).valid);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, EscapeOnSomeDisk,
    ::testing::Values(
        // On a case-sensitive disk up is the folder, so q climbs out of the component's folder,
        // while a walk that ignores case goes through the link Up and stays inside.
        Escape{"AFolderAndALinkInAnotherCase",
               {{"Up", linkEntry("a/b/c")}, {"a/b/c", directoryEntry}, {"q", linkEntry("up/../../outside/secret")}, {"up", directoryEntry}},
               "directory up and symlink Up differ only in case or Unicode form...\n"},
        // Thirty levels climb from the component's folder to the disk's root.
        Escape{"ThirtyLevelsUpToTheRoot",
               {{"Up", linkEntry(deep(30))}, {deep(30), directoryEntry}, {"q", linkEntry("up/" + ups(30) + "etc/passwd")}, {"up/x", rawFile()}},
               "directory up and symlink Up differ only in case or Unicode form...\n"},
        // On a case-insensitive volume the folder is made first and the link été cannot be,
        // so q goes through the folder and out.
        Escape{"AFolderAndALinkInAnotherCaseBeyondAscii",
               {{eteUpper, directoryEntry}, {"a/b/c", directoryEntry}, {eteNfc, linkEntry("a/b/c")}, {"q", linkEntry(eteNfc + "/../../x")}},
               "directory " + eteUpper + " and symlink " + eteNfc + " differ only in case or Unicode form...\n"},
        Escape{"AFolderAndALinkInAnotherNormalForm",
               {{eNfd, directoryEntry}, {"a/b/c", directoryEntry}, {eNfc, linkEntry("a/b/c")}, {"q", linkEntry(eNfc + "/../../x")}},
               "directory " + eNfd + " and symlink " + eNfc + " differ only in case or Unicode form...\n"},
        // No two entries clash here, but a case-insensitive volume resolves été through the link
        // ÉTÉ, which leads back to the top: two more levels up are outside.
        Escape{"ThroughALinkSpeltInAnotherCaseBeyondAscii",
               {{eteUpper, linkEntry(".")}, {"q", linkEntry(eteNfc + "/x/../..")}},
               "symlink q target " + eteNfc + "/x/../.. does not resolve inside the release...\n"},
        Escape{"ThroughALinkSpeltInAnotherNormalForm",
               {{eNfc, linkEntry(".")}, {"q", linkEntry(eNfd + "/x/../..")}},
               "symlink q target " + eNfd + "/x/../.. does not resolve inside the release...\n"},
        Escape{"ThroughALinkSpeltWithAFullFolding",
               {{"stra\xC3\x9F" "e", linkEntry(".")}, {"q", linkEntry("STRASSE/x/../..")}},
               "symlink q target STRASSE/x/../.. does not resolve inside the release...\n"}),
    [](const ::testing::TestParamInfo<Escape>& info) { return std::string(info.param.name); });

TEST(NameClashes, EachClashIsReportedOnceForItsShallowestPair) {
    const built b = fromText(manifest({
        {"Lib/x", rawFile()}, {"Lib/y", rawFile()}, {"lib/x", rawFile()},
        {"doc/README", rawFile()}, {"doc/readme", rawFile()},
    }));
    EXPECT_FALSE(b.r.valid);
    EXPECT_EQ(b.errors, "directory Lib and directory lib differ only in case or Unicode form...\n"
                        "file doc/README and file doc/readme differ only in case or Unicode form...\n");
}

TEST(NameClashes, NamesThatDifferInMoreThanCaseAreAcceptedAndPlanned) {
    const built b = fromText(manifest({
        {"Upper", linkEntry("a/b/c")},
        {"a/b/c", directoryEntry},
        {"q", linkEntry("up/../a")},
        {"r", linkEntry("Upper/../../x")},  // through the link: c, then b, then a/x
        {"up", directoryEntry},
        {eteNfc, directoryEntry},
        {"ete", rawFile()},  // no accents: another name on every disk
    }));
    EXPECT_EQ(b.errors, "");
    ASSERT_TRUE(b.r.valid);
    const update_solution plan = computeUpdateSolution(p("/stage"), release(), b.r);
    ASSERT_TRUE(plan.valid);
    const std::vector<std::string> ops = testing::describe(plan);
    const std::vector<std::string> links(ops.end() - 3, ops.end());
    EXPECT_EQ(links, (std::vector<std::string>{"link Upper -> a/b/c", "link q -> up/../a", "link r -> Upper/../../x"}));
}

TEST(NameClashes, ANameThatIsNotUtf8IsRefused) {
    ReleaseManifest m;
    SourceEntry folder;
    folder.type = SourceType::Directory;
    m.files.get()["ok/bad\xFF/x"] = folder;
    ::testing::internal::CaptureStderr();
    const release r = release::fromVorpelManifest(m);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(errors, "directory ok/bad\xFF has a name that is not valid UTF-8...\n");
}

}  // namespace
}  // namespace vorpel
