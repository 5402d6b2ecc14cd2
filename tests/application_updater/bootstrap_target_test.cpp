// Which folder a bootstrap update may rewrite: only the application bundle that holds the
// running executable, never a folder a wrong "--nativeStartupPath" happens to name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/tasks/BootstrapTarget.h"
#include "filesystem/posix_filesystem.h"
#include "tests/fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kelmor::filesystem::path;

path at(const fs::path& p) { return path::fromUnixyPath(p.string()); }

class BootstrapTarget : public ::testing::Test {
protected:
    // Builds the smallest bundle that the check can accept: a folder with Contents/MacOS and a
    // file for the running program. The file is never started, so any content will do.
    void SetUp() override {
        bundle = temp.path() / "Orvalinth.app";
        fs::create_directories(bundle / "Contents" / "MacOS");
        std::ofstream(bundle / "Contents" / "MacOS" / "launcher") << "code";
        executable = bundle / "Contents" / "MacOS" / "launcher";
    }

    // A refused call returns no path and leaves its reason in refusal, which the tests also print
    // when a call is refused unexpectedly.
    std::optional<path> check(const fs::path& applicationDir, const fs::path& program) {
        return checkedBootstrapFolder(filesystem, at(applicationDir), at(program), refusal);
    }

    kelmor_test::TempFolder temp;
    kelmor::filesystem::posix_filesystem filesystem;
    fs::path bundle;
    fs::path executable;
    std::string refusal;
};

TEST_F(BootstrapTarget, TheBundleHoldingTheExecutableIsTheTarget) {
    // The caller names the Contents folder, and the target is its parent, the bundle itself.
    const auto target = check(bundle / "Contents", executable);
    ASSERT_TRUE(target) << refusal;
    EXPECT_EQ(*target, at(bundle));
    // The plain computation takes no executable and must agree with the checked one on a good
    // path.
    EXPECT_EQ(bootstrapFolder(at(bundle / "Contents")), at(bundle));
}

TEST_F(BootstrapTarget, LinksAndDotsAreResolvedBeforeComparing) {
    fs::create_directory_symlink(bundle, temp.path() / "Link.app");
    // The link and the bundle have different names, so a comparison of the paths as text would
    // refuse this one.
    EXPECT_TRUE(check(temp.path() / "Link.app" / "Contents", executable)) << refusal;
    EXPECT_TRUE(check(bundle / "Contents", bundle / "Contents" / "MacOS" / ".." / "MacOS" / "launcher")) << refusal;
}

TEST_F(BootstrapTarget, FoldersThatAreNotThatBundleAreRefused) {
    fs::create_directories(temp.path() / "home" / "Documents");
    std::ofstream(temp.path() / "home" / "Documents" / "thesis.txt") << "years of work";
    // Another bundle with a program of the same name is still not the one running.
    fs::create_directories(temp.path() / "Other.app" / "Contents" / "MacOS");
    // Even the content is the same, so only the location can tell the two programs apart.
    std::ofstream(temp.path() / "Other.app" / "Contents" / "MacOS" / "launcher") << "code";

    // Each row breaks the rule in one way. In some the parent is the wrong folder: for
    // "Contents/MacOS" it is Contents, not the bundle. In others a path does not exist, or there
    // is hardly a parent to take, as for "/tmp" and the bare "Contents".
    const struct {
        const char* what;
        fs::path applicationDir;
        fs::path program;
    } cases[] = {
        {"a user's folder", temp.path() / "home" / "Documents", executable},
        {"the bundle's code folder", bundle / "Contents" / "MacOS", executable},
        {"a folder one level too deep", bundle / "Contents" / "Resources", executable},
        {"another bundle", temp.path() / "Other.app" / "Contents", executable},
        {"a missing folder", temp.path() / "Gone.app" / "Contents", executable},
        {"a missing executable", bundle / "Contents", bundle / "Contents" / "MacOS" / "gone"},
        {"the root's child", fs::path("/tmp"), executable},
        {"a relative folder without parent", fs::path("Contents"), executable},
    };
    for (const auto& c : cases) {
        // Cleared for each row, or a reason left by the row before would satisfy the check for a
        // new one.
        refusal.clear();
        EXPECT_FALSE(check(c.applicationDir, c.program)) << c.what;
        EXPECT_FALSE(refusal.empty()) << c.what;
    }
}

TEST_F(BootstrapTarget, AFileInPlaceOfTheBundleIsRefused) {
    // The parent has a bundle's name but is a regular file, so no Contents folder can exist below
    // it.
    std::ofstream(temp.path() / "Plain.app") << "not a folder";
    EXPECT_FALSE(check(temp.path() / "Plain.app" / "Contents", executable));
}

// The launcher's folders that a bootstrap update must leave alone: those inside the bundle,
// however they are named.
TEST_F(BootstrapTarget, TheLaunchersFoldersInsideTheBundleAreForeignToItHoweverTheyAreNamed) {
    const fs::path contents = bundle / "Contents";
    fs::create_directories(contents / "data");
    fs::create_directories(temp.path() / "outside");
    fs::create_directory_symlink(bundle, temp.path() / "Link.app");
    // The two links run in opposite directions: "elsewhere" lies in the bundle and points out of
    // it, while "into" lies outside and points to a folder within.
    fs::create_directory_symlink(temp.path() / "outside", contents / "elsewhere");
    fs::create_directory_symlink(contents / "data", temp.path() / "into");
    // The expected names are relative to the bundle, while a relative folder starts from Contents:
    // "data" becomes Contents/data, and ".." is the bundle itself and yields nothing. A link that
    // lies inside counts under its own name, wherever it points.
    const struct {
        const char* what;
        std::string folder;
        std::vector<std::string> foreign;
    } cases[] = {
        {"relative to the application folder", "data", {"Contents/data"}},
        {"not made yet", "runtime/jre-x64", {"Contents/runtime/jre-x64"}},
        {"through dots", "MacOS/../data/.", {"Contents/data"}},
        {"through a link to the bundle", (temp.path() / "Link.app" / "Contents" / "data").string(), {"Contents/data"}},
        {"through a link outside to a folder inside", (temp.path() / "into").string(), {"Contents/data"}},
        {"a link inside to a folder outside", "elsewhere", {"Contents/elsewhere"}},
        {"outside the bundle", (temp.path() / "outside").string(), {}},
        {"the bundle itself", "..", {}},
        {"the application folder", "../Contents", {"Contents"}},
    };
    for (const auto& c : cases) {
        // The options are built anew for each row with a single folder, so the list holds at most
        // the entry that this folder gives.
        const update_target_options options =
            bootstrapUpdateOptions(filesystem, at(bundle), at(contents), at(executable), {{at(c.folder), "work folder"}});
        std::vector<std::string> foreign;
        for (const foreign_folder& f : options.foreignFolders) {
            foreign.push_back(f.relative.toUnixyPath());
            EXPECT_EQ(f.what, "work folder");
        }
        EXPECT_EQ(foreign, c.foreign) << c.what;
        // No version file is set for a bundle, so a ".version" in it is treated like any other
        // file.
        EXPECT_FALSE(options.versionFile);
        // Has to be an ASSERT, because the next lines dereference the value.
        ASSERT_TRUE(options.startFiles) << c.what;
        // The executable went in as a full path and comes out relative to the bundle, like the
        // foreign folders.
        EXPECT_EQ(options.startFiles->executable.toUnixyPath(), "Contents/MacOS/launcher");
        EXPECT_EQ(options.startFiles->description.toUnixyPath(), "Contents/Info.plist");
    }
}

}  // namespace
