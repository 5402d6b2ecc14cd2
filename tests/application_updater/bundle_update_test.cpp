// The bootstrap's self-update against what lives in the bundle beside the release: the user's
// folders that the settings put there, and files of the release that look like ours.
#include <gtest/gtest.h>

#include "tests/application_updater/updater_run.h"

namespace {

using namespace kelmor_test;

// What a player keeps in the work folder: the preference file and a save in binary.
Tree userFiles() {
    // 7919 is odd, so any 256 steps in a row give each byte value once: 0 for i = 0, 239 for i =
    // 1, and so on. The save therefore holds zero bytes and line ends, which a copy made as text
    // could spoil.
    std::string save;
    for (int i = 0; i < 5000; ++i) save += static_cast<char>((i * 7919) & 0xff);
    return {{"launcher_profiles.json", R"({"profiles": {"p": {"name": "mine"}}, "settings": {"channel": "release"}})"},
            {"saves/world1/level.dat", save}};
}

// With "Contents/data", the name "saves/world1/level.dat" becomes
// "Contents/data/saves/world1/level.dat".
Tree under(const std::string& folder, const Tree& tree) {
    Tree moved;
    for (const auto& [name, content] : tree) moved[folder + "/" + name] = content;
    return moved;
}

// insert() does not overwrite, so where both trees have a name the content from the first one
// stays.
Tree joined(Tree a, const Tree& b) {
    a.insert(b.begin(), b.end());
    return a;
}

class BundleUpdate : public UpdaterRun {
protected:
    void SetUp() override {
        UpdaterRun::SetUp();
        // A failed ASSERT in the base only leaves the base's function. Without this check the
        // set-up would go on with half a fixture.
        if (HasFatalFailure()) return;
        // These two releases are the same for all tests here; the bootstrap release is published
        // by each test itself.
        publish("launcher-core", "2.0", kCore);
        publish("jre-x64", "8u1", kRuntime);
    }

    // The bundle at its installed release again, holding nothing else.
    void installBundle(const Tree& extra = {}) {
        // The current folder may lie inside the bundle, so the process steps out before the bundle
        // is deleted.
        fs::current_path(startFolder);
        fs::remove_all(bundle);
        writeTree(bundle, joined(kBundle, extra));
    }
};

TEST_F(BundleUpdate, TheLaunchersFoldersInsideTheBundleKeepEveryUserFileWhileTheBundleBecomesTheRelease) {
    publish("launcher-bootstrap", "745", kNewBundle);
    fs::create_directories(temp.path() / "AppLink");
    // The link points to the folder above the bundle, so the path below has the bundle's own name
    // in it and differs only further up.
    fs::create_directory_symlink(bundle.parent_path(), temp.path() / "AppLink" / "Apps");
    const std::string throughLink = (temp.path() / "AppLink" / "Apps" / "Orvalinth.app" / "Contents" / "data").string();
    const struct {
        const char* what;
        std::vector<std::string> own;
        std::string folder;  // below the bundle, where the user's files are
        std::vector<std::string> ignored;  // what the update itself leaves there
    } cases[] = {
        {"a relative work folder", {"--workDir=data"}, "Contents/data", {}},
        {"a work folder named through dots", {"--workDir=MacOS/../data"}, "Contents/data", {}},
        {"a work folder named through a link to the bundle", {"--workDir=" + throughLink}, "Contents/data", {}},
        {"a relative temporary folder", {"--tmpDir=tmp"}, "Contents/tmp", {"Contents/tmp/VorpelStaging.lock"}},
        {"a relative lock folder", {"--lockDir=locks"}, "Contents/locks", {}},
    };
    for (const auto& c : cases) {
        // Every row starts from the old release again; otherwise the later rows would find the
        // bundle already updated.
        installBundle(under(c.folder, userFiles()));
        EXPECT_EQ(runMain(c.own), 0) << c.what;
        EXPECT_TRUE(holdsTree(bundle, joined(kNewBundle, under(c.folder, userFiles())), c.ignored)) << c.what;
    }
}

TEST_F(BundleUpdate, AWorkFolderLinkedFromInsideTheBundleKeepsItsLink) {
    publish("launcher-bootstrap", "745", kNewBundle);
    const fs::path outside = temp.path() / "games";
    writeTree(outside, userFiles());
    // A content that begins with "->" describes a link and its target.
    installBundle({{"Contents/data", "->" + outside.string()}});

    EXPECT_EQ(runMain({"--workDir=data"}), 0);

    EXPECT_TRUE(holdsTree(bundle, joined(kNewBundle, {{"Contents/data", "->" + outside.string()}})));
    // The files behind the link must be untouched too, not just the link.
    EXPECT_TRUE(holdsTree(outside, userFiles()));
}

TEST_F(BundleUpdate, AReleaseWithEntriesInAUserFolderIsRefusedBeforeAnythingChanges) {
    // The new release brings a file of the same name as the user's own, inside the folder given as
    // work folder.
    publish("launcher-bootstrap", "745", joined(kNewBundle, {{"Contents/data/launcher_profiles.json", "{}"}}));
    installBundle(under("Contents/data", userFiles()));

    EXPECT_EQ(runMain({"--workDir=data"}), 1);

    // The whole bundle is still the old release, so the collision is found before the first
    // operation.
    EXPECT_TRUE(holdsTree(bundle, joined(kBundle, under("Contents/data", userFiles()))));
    EXPECT_EQ(countContaining(reports.lines(), "The release holds Contents/data/launcher_profiles.json, which collides "
                                               "with the work folder " +
                                                   (bundle / "Contents" / "data").string()),
              1u);
    EXPECT_EQ(countContaining(reports.events(), "Updating bootstrap failed!"), 1u);
}

TEST_F(BundleUpdate, AVersionFileOfTheBootstrapReleaseIsTheBundlesOwnAndStays) {
    const Tree release = joined(kNewBundle, {{".version", "the bundle's own"}});
    publish("launcher-bootstrap", "745", release);
    installBundle({{".version", "the bundle's own"}});

    EXPECT_EQ(runMain(), 0);

    // Nothing is ignored here, so ".version" must be there with its content, unlike in a component
    // update, which removes that file.
    EXPECT_TRUE(holdsTree(bundle, release, {}));
}

}  // namespace
