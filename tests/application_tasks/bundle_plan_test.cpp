// How a plan is fitted to a bundle before it runs: the executable and its Info.plist placed
// last, and the folders of the user's inside it kept out of the plan.
#include <gtest/gtest.h>

#include "application/tasks/ForeignFolders.h"
#include "application/tasks/StartFilesOrder.h"
#include "tests/vorpel/ReportCapture.h"
#include "tests/vorpel/release_builder.h"

namespace {

using kelmor::filesystem::path;
using Steps = std::vector<std::string>;
using vorpel::testing::release_builder;

// Both paths are relative to the bundle and name the files as installed. In the tests that rename
// the executable this stays the old path, while the target release holds the new one.
const start_files kStart{path::fromUnixyPath("Contents/MacOS/launcher"), path::fromUnixyPath("Contents/Info.plist")};

// Plans the way from current to target, reorders the operations in place and returns them as text.
// The tests compare whole vectors, so a single step moved, added or lost fails them.
Steps ordered(const vorpel::release& current, const vorpel::release& target) {
    vorpel::update_solution plan = vorpel::computeUpdateSolution(path::fromUnixyPath("/s"), current, target);
    orderStartFilesLast(plan.operations, target, kStart);
    return vorpel::testing::describe(plan);
}

// A file's one character stands for its content: a test that gives the same path another character
// makes it a changed file, and 'd' shows up in a described plan as @dddd. The move builds the
// result from the temporary builder before that dies at the end of the statement.
release_builder installed() {
    return std::move(release_builder()
                         .file("Contents/Info.plist", '1')
                         .file("Contents/MacOS/launcher", '2', true)
                         .file("Contents/Updater.app/nativeUpdater", '3', true)
                         .file("Contents/Resources/old.txt", '4')
                         .dir("Contents")
                         .dir("Contents/MacOS")
                         .dir("Contents/Updater.app")
                         .dir("Contents/Resources"));
}

TEST(BundlePlan, AnExecutableThatKeepsItsNameComesLastAfterItsInfoPlistAndEverythingElse) {
    release_builder next = installed();
    // Naming a path that installed() already holds replaces its entry, and a changed file costs
    // two steps, a delete and a copy. Both must move together, or the copy would come before the
    // delete of the same path.
    next.file("Contents/Info.plist", 'a')
        .file("Contents/MacOS/launcher", 'b', true)
        .file("Contents/Updater.app/nativeUpdater", 'c', true)
        .file("Contents/Resources/new.txt", 'd')
        .link("Contents/Resources/current", "new.txt");
    // The entry is erased from the built release itself, since a file left in the target would not
    // be planned for deletion.
    next.built.files.erase(path::fromUnixyPath("Contents/Resources/old.txt"));
    EXPECT_EQ(ordered(installed().built, next.rawSources().built),
              (Steps{"delete Contents/Resources/old.txt", "delete Contents/Updater.app/nativeUpdater",
                     "copy @dddd Contents/Resources/new.txt -x", "copy @cccc Contents/Updater.app/nativeUpdater +x",
                     "link Contents/Resources/current -> new.txt", "delete Contents/Info.plist",
                     "copy @aaaa Contents/Info.plist -x", "delete Contents/MacOS/launcher",
                     "copy @bbbb Contents/MacOS/launcher +x"}));
}

TEST(BundlePlan, AnExecutableWhoseBitAloneChangesStillComesLast) {
    release_builder next = installed();
    // The launcher keeps content '2' and loses only its bit, which gives one perm step and no
    // copy. The changed old.txt is there to give that step something to come after.
    next.file("Contents/MacOS/launcher", '2', false).file("Contents/Resources/old.txt", 'e');
    EXPECT_EQ(ordered(installed().built, next.rawSources().built),
              (Steps{"delete Contents/Resources/old.txt", "copy @eeee Contents/Resources/old.txt -x",
                     "perm Contents/MacOS/launcher -x"}));
}

// Until the new Info.plist is placed the old executable is still there, and by then the new one is
// too. Removing the old one earlier would leave a stretch in which the plist names an executable
// that is gone.
TEST(BundlePlan, ARenamedExecutableIsPlacedBeforeTheInfoPlistAndTheOldOneRemovedAfterIt) {
    release_builder next = installed();
    next.file("Contents/Info.plist", 'a').file("Contents/MacOS/Orvalinth", 'b', true);
    next.built.files.erase(path::fromUnixyPath("Contents/MacOS/launcher"));
    EXPECT_EQ(ordered(installed().built, next.rawSources().built),
              (Steps{"copy @bbbb Contents/MacOS/Orvalinth +x", "delete Contents/Info.plist",
                     "copy @aaaa Contents/Info.plist -x", "delete Contents/MacOS/launcher"}));
}

TEST(BundlePlan, AFolderThatHeldOnlyTheOldExecutableGoesAfterIt) {
    release_builder next = installed();
    next.file("Contents/Info.plist", 'a').file("Contents/Code/Orvalinth", 'b', true).dir("Contents/Code");
    next.built.files.erase(path::fromUnixyPath("Contents/MacOS/launcher"));
    // Leaving the folder out of the target is what plans its rmdir. That step has to follow the
    // late delete of the launcher, because a folder that still holds a file cannot be removed.
    next.built.directories.erase(path::fromUnixyPath("Contents/MacOS"));
    EXPECT_EQ(ordered(installed().built, next.rawSources().built),
              (Steps{"mkdir Contents/Code", "copy @bbbb Contents/Code/Orvalinth +x", "delete Contents/Info.plist",
                     "copy @aaaa Contents/Info.plist -x", "delete Contents/MacOS/launcher", "rmdir Contents/MacOS"}));
}

// Here the old file must go before a folder of the same name can be made and filled. Moving its
// delete to the end would leave the file in the way of the mkdir.
TEST(BundlePlan, AnExecutablePathThatBecomesAFolderKeepsThePlannedOrder) {
    release_builder next = installed();
    next.file("Contents/Info.plist", 'a').file("Contents/MacOS/launcher/run", 'b', true).dir("Contents/MacOS/launcher");
    next.built.files.erase(path::fromUnixyPath("Contents/MacOS/launcher"));
    // The plan as computed, without orderStartFilesLast, is the expected value; the reordering
    // must leave it unchanged.
    const vorpel::update_solution plan =
        vorpel::computeUpdateSolution(path::fromUnixyPath("/s"), installed().built, next.rawSources().built);
    EXPECT_EQ(ordered(installed().built, next.built), vorpel::testing::describe(plan));
}

// The folders of the user's: refused when the release reaches into them, kept otherwise.
TEST(ForeignFolders, AReleaseThatReachesIntoAUserFolderIsRefusedWithTheEntryAndTheFolderNamed) {
    const std::vector<foreign_folder> folders = {{path::fromUnixyPath("Contents/data"), "work folder"}};
    // Containment goes by whole path components, in both directions: an entry at or below
    // Contents/data is refused, and so is a file that takes the place of its parent.
    // Contents/data2 shares the leading characters but is a different folder, so a plain prefix
    // comparison would wrongly refuse it.
    const struct {
        const char* what;
        release_builder release;
        bool accepted;
    } cases[] = {
        {"a release beside it", std::move(release_builder().file("Contents/MacOS/launcher", 'a').dir("Contents")), true},
        {"a file inside it", std::move(release_builder().file("Contents/data/profiles.json", 'a')), false},
        {"a link inside it", std::move(release_builder().link("Contents/data/saves", "/x")), false},
        {"the folder itself", std::move(release_builder().dir("Contents/data")), false},
        {"a file in place of its parent", std::move(release_builder().file("Contents", 'a')), false},
        {"a link in place of the folder", std::move(release_builder().link("Contents/data", "elsewhere")), false},
        {"a name that only starts the same", std::move(release_builder().file("Contents/data2", 'a')), true},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count of one below free of reports from earlier
        // cases.
        testsupport::ReportCapture reports;
        // An empty installed release leaves the target alone to decide the result.
        vorpel::release current;
        EXPECT_EQ(keepForeignFolders(folders, path::fromUnixyPath("/A/B.app"), c.release.built, current), c.accepted)
            << c.what;
        if (c.accepted) continue;
        // The assertion guards the index into lines() below; when it fails, the remaining cases
        // are not run.
        ASSERT_EQ(reports.lines().size(), 1u) << c.what;
        EXPECT_NE(reports.lines()[0].find("collides with the work folder /A/B.app/Contents/data"), std::string::npos)
            << reports.lines()[0];
    }
}

TEST(ForeignFolders, AFolderOnTheWayToAUserFolderIsNeverPlannedForRemoval) {
    // The user's folder lies two levels down, and the target has neither it nor Contents/old. A
    // plain comparison of the releases would therefore plan an rmdir of Contents/old, although the
    // user's data is still inside.
    const std::vector<foreign_folder> folders = {{path::fromUnixyPath("Contents/old/data"), "work folder"}};
    vorpel::release current = release_builder()
                                  .dir("Contents")
                                  .dir("Contents/old")
                                  .file("Contents/old/stale.txt", 'a')
                                  .file("Contents/MacOS/launcher", 'b')
                                  .dir("Contents/MacOS")
                                  .built;
    const vorpel::release target =
        release_builder().dir("Contents").dir("Contents/MacOS").file("Contents/MacOS/launcher", 'b').rawSources().built;
    // current is passed in changeable form and planned from afterwards, so this call has to come
    // before computeUpdateSolution. The stale file beside the user's folder is still deleted; just
    // the folder on the way is spared.
    ASSERT_TRUE(keepForeignFolders(folders, path::fromUnixyPath("/A/B.app"), target, current));
    EXPECT_EQ(vorpel::testing::describe(vorpel::computeUpdateSolution(path::fromUnixyPath("/s"), current, target)),
              (Steps{"delete Contents/old/stale.txt"}));
    // The path left out is the user's folder itself, not its parent Contents/old.
    EXPECT_EQ(leftOutPaths(folders), (vorpel::release::path_set{path::fromUnixyPath("Contents/old/data")}));
}

}  // namespace
