/*
 * Tests finding a bundle, loading code from it and relaunching applications. What the main bundle
 * answers depends on where the running executable lies, so those cases start a copy of the probe
 * program inside a temporary folder and compare the text file it writes. A probe started directly
 * is waited for by its exit; a relaunched one is detached, so the test waits for its answer file
 * to appear instead. The loadable bundle cases need no child and load a test plugin into this
 * process.
 */
#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/Task.h"
#include "platform/frameworks/Workspace.h"

#include "tests/fixtures/temp_folder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fw = kelmor::platform::frameworks;
using kelmor_test::makeBundle;
using kelmor_test::readLines;
using kelmor_test::TempFolder;

namespace {

// Runs a copy of the probe and waits for it.
bool probeSucceeds(const std::string& program, const std::vector<std::string>& arguments) {
    fw::Task task;
    task.setLaunchPath(program);
    task.setArguments(arguments);
    // A true result from launch means an error, so there is no child to wait for.
    if (task.launch()) return false;
    task.waitUntilExit();
    return task.succeeded();
}

TEST(MainBundle, BundledExecutableAnswersTheBundleFolder) {
    TempFolder folder;
    // The main bundle answers with links resolved, so the expected paths must start from a
    // resolved root, even where the temporary folder is itself reached through a link.
    const std::string root = std::filesystem::canonical(folder.path()).string();
    const std::string bundle = makeBundle(root, "Game Launcher.app", "launcher", FRAMEWORKS_PROBE);
    const std::string executable = bundle + "/Contents/MacOS/launcher";
    ASSERT_TRUE(probeSucceeds(executable, {"bundle", folder / "answer.txt"}));
    EXPECT_EQ(readLines(folder / "answer.txt"), (std::vector<std::string>{bundle, executable}));
}

TEST(MainBundle, UnbundledExecutableAnswersItsOwnFolder) {
    TempFolder folder;
    const std::string root = std::filesystem::canonical(folder.path()).string();
    // MacOS without Contents above it, and Contents/MacOS one level too deep, are not bundles.
    for (const std::string sub : {"plain", "MacOS", "Contents/MacOS/deeper"}) {
        std::filesystem::create_directories(folder.path() / sub);
        const std::string executable = root + "/" + sub + "/probe";
        std::filesystem::copy_file(FRAMEWORKS_PROBE, executable);
        ASSERT_TRUE(probeSucceeds(executable, {"bundle", folder / "answer.txt"})) << sub;
        EXPECT_EQ(readLines(folder / "answer.txt"), (std::vector<std::string>{root + "/" + sub, executable})) << sub;
        // Each round starts without an answer file, so an old answer cannot pass for a new one.
        std::filesystem::remove(folder / "answer.txt");
    }
}

TEST(MainBundle, ResolvesLinksToTheExecutable) {
    TempFolder folder;
    const std::string root = std::filesystem::canonical(folder.path()).string();
    const std::string bundle = makeBundle(root, "Real.app", "Real", FRAMEWORKS_PROBE);
    // The probe is started through Link.app but has to answer Real.app, the folder its file really
    // lies in.
    std::filesystem::create_directory_symlink(bundle, folder.path() / "Link.app");
    ASSERT_TRUE(probeSucceeds(root + "/Link.app/Contents/MacOS/Real", {"bundle", folder / "answer.txt"}));
    EXPECT_EQ(readLines(folder / "answer.txt").at(0), bundle);
}

TEST(LoadableBundle, MissingFolderGivesNull) {
    TempFolder folder;
    EXPECT_EQ(fw::Bundle::bundleWithPath(folder / "Absent.bundle"), nullptr);
    EXPECT_EQ(fw::Bundle::bundleWithPath(""), nullptr);
    // This path exists but is a regular file, which is refused just like a missing one.
    std::ofstream(folder / "file.bundle") << "not a folder";
    EXPECT_EQ(fw::Bundle::bundleWithPath(folder / "file.bundle"), nullptr);
}

TEST(LoadableBundle, FirstLookupLoadsTheCodeWhichStaysLoaded) {
    TempFolder folder;
    const std::string path = makeBundle(folder.path(), "Core.bundle", "Core", FRAMEWORKS_TEST_PLUGIN);
    // The trailing slash is deliberate: bundlePath must come back without it.
    auto bundle = fw::Bundle::bundleWithPath(path + "/");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->bundlePath(), path);
    EXPECT_EQ(bundle->executablePath(), path + "/Contents/MacOS/Core");
    EXPECT_FALSE(bundle->isLoaded());

    // The lookup by name is what loads the code; creating the bundle did not. Nothing checks the
    // cast, so the type must match the plugin's function.
    auto add = reinterpret_cast<int (*)(int, int)>(bundle->functionPointerForName("kelmorTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(bundle->functionPointerForName("kelmorNoSuchFunction"), nullptr);

    // Local symbols: the code does not leak into the global namespace of the process.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "kelmorTestCount"), nullptr);

    auto count = reinterpret_cast<int (*)()>(bundle->functionPointerForName("kelmorTestCount"));
    ASSERT_NE(count, nullptr);
    const int first = count();
    bundle.reset();  // the bundle object goes, the code does not
    // The pointer is used after its bundle object is gone. Getting first + 1 shows that the code
    // and its counter are both still in the process.
    EXPECT_EQ(count(), first + 1);
}

TEST(LoadableBundle, MissingOrBrokenCodeGivesNullFunctions) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "Empty.bundle/Contents/MacOS");
    auto empty = fw::Bundle::bundleWithPath(folder / "Empty.bundle");
    // A bundle folder without an executable still gives a bundle; the lack shows only when a
    // function is looked up.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->functionPointerForName("kelmorTestAdd"), nullptr);
    EXPECT_FALSE(empty->isLoaded());

    std::filesystem::create_directories(folder.path() / "Junk.bundle/Contents/MacOS");
    // The file has the name the bundle looks for, its own name without the extension, so the
    // lookup gets as far as loading it and fails there.
    std::ofstream(folder / "Junk.bundle/Contents/MacOS/Junk") << "this is not a shared object";
    auto junk = fw::Bundle::bundleWithPath(folder / "Junk.bundle");
    ASSERT_NE(junk, nullptr);
    EXPECT_EQ(junk->functionPointerForName("kelmorTestAdd"), nullptr);
}

TEST(Workspace, RelaunchStartsTheBundleExecutableDetachedWithTheArguments) {
    TempFolder folder;
    const std::string bundle = makeBundle(folder.path(), "Other.app", "Other", FRAMEWORKS_PROBE);
    const std::string answer = folder / "relaunched.txt";
    // A false result means the launch worked. "a b" holds a space to show that an argument arrives
    // whole and is not split.
    ASSERT_FALSE(fw::launchApplicationAsNewInstance(bundle, {"record", answer, "--workDir", "a b"}));
    ASSERT_TRUE(kelmor_test::waitForFile(answer));
    const auto lines = readLines(answer);
    // The child keeps this process's working folder but leads a session of its own, which is what
    // detached means here.
    EXPECT_EQ(lines, (std::vector<std::string>{std::filesystem::current_path().string(), "session-leader",
                                               "--workDir", "a b"}));
}

TEST(Workspace, RelaunchOfTheMainBundleStartsTheRunningExecutable) {
    // The bundle's executable name differs from the bundle's: the main bundle still finds itself.
    TempFolder folder;
    const std::string bundle = makeBundle(folder.path(), "Launcher.app", "bootstrap", FRAMEWORKS_PROBE);
    const std::string answer = folder / "second-instance.txt";
    // The probe's success only says that it could start the second instance. That instance is not
    // this test's child, so its answer file is awaited separately.
    ASSERT_TRUE(probeSucceeds(bundle + "/Contents/MacOS/bootstrap", {"relaunch", answer}));
    ASSERT_TRUE(kelmor_test::waitForFile(answer));
    // Index 0 holds the working folder and index 1 the session line.
    EXPECT_EQ(readLines(answer).at(1), "session-leader");
}

TEST(Workspace, RelaunchAddsTheGivenVariablesToTheInheritedEnvironment) {
    TempFolder folder;
    const std::string bundle = makeBundle(folder.path(), "Other.app", "Other", FRAMEWORKS_PROBE);
    const struct { const char* name; const char* expected; } cases[] = {
        {"KELMOR_PROBE_ADDED", "added"},        // new to the environment
        {"KELMOR_PROBE_REPLACED", "replaced"},  // given a new value
        {"KELMOR_PROBE_KEPT", "inherited"},     // not named: inherited unchanged
    };
    // Both variables start as "inherited", so the case that expects "replaced" shows that a given
    // value wins over the one in the environment.
    setenv("KELMOR_PROBE_REPLACED", "inherited", 1);
    setenv("KELMOR_PROBE_KEPT", "inherited", 1);
    for (const auto& c : cases) {
        // Each case has its own file, so the wait cannot be satisfied by the answer of an earlier
        // case.
        const std::string answer = folder / (std::string(c.name) + ".txt");
        ASSERT_FALSE(fw::launchApplicationAsNewInstance(
            bundle, {"environment", answer, c.name},
            {{"KELMOR_PROBE_ADDED", "added"}, {"KELMOR_PROBE_REPLACED", "replaced"}}));
        ASSERT_TRUE(kelmor_test::waitForFile(answer));
        EXPECT_EQ(readLines(answer), std::vector<std::string>{c.expected}) << c.name;
    }
    // The environment belongs to the whole process, and children started by later tests would
    // inherit these values.
    unsetenv("KELMOR_PROBE_REPLACED");
    unsetenv("KELMOR_PROBE_KEPT");
}

// Writes a small property list, replacing any earlier one. The Contents folder must exist already,
// and the name is inserted as it is, so it must not contain characters special to XML.
void writeInfoPlist(const std::string& bundle, const std::string& executable) {
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "\t<key>CFBundleName</key>\n\t<string>Other</string>\n"
        << "\t<key>CFBundleExecutable</key>\n\t<string>" << executable << "</string>\n</dict>\n</plist>\n";
}

TEST(Workspace, RelaunchStartsTheExecutableTheInfoPlistNames) {
    TempFolder folder;
    // The executable's name has nothing in common with "Other", so only the property list can lead
    // to it.
    const std::string bundle = makeBundle(folder.path(), "Other.app", "Real Name", FRAMEWORKS_PROBE);
    writeInfoPlist(bundle, "Real Name");
    const std::string answer = folder / "named.txt";
    ASSERT_FALSE(fw::launchApplicationAsNewInstance(bundle, {"record", answer}));
    ASSERT_TRUE(kelmor_test::waitForFile(answer));

    // A named executable that does not exist is an error, with no fallback to the one that is
    // there. The answer file of the first launch still exists, so only the returned error counts.
    writeInfoPlist(bundle, "Missing");
    EXPECT_TRUE(fw::launchApplicationAsNewInstance(bundle, {"record", answer}));
}

TEST(Workspace, RelaunchAfterTheRunningExecutableWasReplacedStartsTheNewFile) {
    TempFolder folder;
    const std::string bundle = makeBundle(folder.path(), "Launcher.app", "bootstrap", FRAMEWORKS_PROBE);
    writeInfoPlist(bundle, "bootstrap");
    const std::string answer = folder / "after-update.txt";
    // After the swap the running probe still executes the old file, which no longer has this name.
    // The relaunch must therefore go by the path, where the new copy now lies.
    ASSERT_TRUE(probeSucceeds(bundle + "/Contents/MacOS/bootstrap", {"replace-and-relaunch", answer, FRAMEWORKS_PROBE}));
    ASSERT_TRUE(kelmor_test::waitForFile(answer));
    EXPECT_EQ(readLines(answer).at(1), "session-leader");
}

TEST(Workspace, RelaunchOfSomethingThatIsNotABundleFails) {
    TempFolder folder;
    EXPECT_TRUE(fw::launchApplicationAsNewInstance(folder / "Missing.app", {}));
    // Unlike the missing folder above, this one has the right layout but no executable inside.
    std::filesystem::create_directories(folder.path() / "Hollow.app/Contents/MacOS");
    EXPECT_TRUE(fw::launchApplicationAsNewInstance(folder / "Hollow.app", {}));
}

} // namespace
