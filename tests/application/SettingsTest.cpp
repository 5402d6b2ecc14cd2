// The settings built from an argument vector: options by prefix and case, values after "="
// or in the next element, the appended pair, the derived folders and their creation, the texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "application/BuildConfig.h"
#include "application/Settings.h"
#include "tests/application/SettingsFixture.h"

namespace {

namespace fs = std::filesystem;

// Builds Settings from argument vectors and checks both the values the constructor derives and
// what it does to the disk. For the folder and behaviour options, small builder functions make an
// OptionCase holding only what differs from the defaults; the parameterised test expands its
// placeholders, constructs once and compares. The SettingsBuild tests take what such a row cannot
// show, such as error texts, created folders, the current folder and the arguments for Java. A
// construction appends to its vector, can change the current folder and creates folders, so these
// suites rely on SettingsFixture for a place of their own.
struct OptionCase {
    const char* name;
    std::vector<std::string> options;
    std::string workDir = "{DATA}";
    std::string tmpDir = "{TMP}";
    std::string launcherDir = "{DATA}/launcher";
    std::optional<std::string> lockDir = std::nullopt;
    UpdateBehaviour behaviour = UpdateBehaviour::Normal;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class Options : public apptest::SettingsFixture, public ::testing::WithParamInterface<OptionCase> {};

// Placeholders are expanded here and not in the tables, because the rows are made before any
// fixture exists and the folder is known only once the fixture is built. Expected values go
// through the same expansion: "{T}/a/b" becomes the root followed by "/a/b", while "data" has no
// placeholder and is compared as it stands.
TEST_P(Options, SetTheFoldersAndTheBehaviour) {
    const OptionCase& c = GetParam();
    std::vector<std::string> options;
    for (const auto& option : c.options) options.push_back(expand(option));
    // This has to be a named, non-const vector: the constructor appends two elements to it and
    // keeps its address, so it must also outlive the Settings object.
    std::vector<std::string> args = argsWith(options);
    const Settings settings(args);
    EXPECT_EQ(settings.workDir.toUnixyPath(), expand(c.workDir));
    EXPECT_EQ(settings.tmpDir.toUnixyPath(), expand(c.tmpDir));
    EXPECT_EQ(settings.launcherDir.toUnixyPath(), expand(c.launcherDir));
    // An assertion that stops the test, because the block below dereferences settings.lockDir
    // whenever the row expects a value.
    ASSERT_EQ(settings.lockDir.has_value(), c.lockDir.has_value());
    if (c.lockDir) {
        EXPECT_EQ(settings.lockDir->toUnixyPath(), expand(*c.lockDir));
    }
    EXPECT_EQ(settings.updateBehaviour, c.behaviour);
}

// Derives the expected launcher folder from the work folder, since the one follows the other
// unless an option sets it: "{T}/a/b" gives "{T}/a/b/launcher". A row for an option that sets the
// launcher folder itself belongs in launcher() instead.
OptionCase work(const char* name, std::vector<std::string> options, std::string workDir,
                UpdateBehaviour behaviour = UpdateBehaviour::Normal) {
    // Only the first two members are given; the others take the default initializers of
    // OptionCase, which describe a run without options.
    OptionCase c{name, std::move(options)};
    c.workDir = workDir;
    c.launcherDir = workDir + "/launcher";
    c.behaviour = behaviour;
    return c;
}

// Leaves the expected folders at their defaults, so a row made here also checks that the option
// moves none of them.
OptionCase behaviour(const char* name, std::vector<std::string> options, UpdateBehaviour expected) {
    OptionCase c{name, std::move(options)};
    c.behaviour = expected;
    return c;
}

// Names match by prefix and without regard to ASCII case, and the value starts after the first
// "=", so "--workDir={T}/a=b" gives "{T}/a=b". Without "=" the next element is the value, whatever
// it looks like: a trailing "--workDir" takes the appended "--nativeLauncherVersion". That element
// is still examined as an option itself, which is why "--workDir" followed by "--skipUpdate" gives
// both a folder of that name and Skip.
INSTANTIATE_TEST_SUITE_P(
    WorkFolder, Options,
    ::testing::Values(
        work("AfterEquals", {"--workDir={T}/a/b"}, "{T}/a/b"), work("NextElement", {"--workDir", "{T}/a/b"}, "{T}/a/b"),
        work("LowerCase", {"--workdir={T}/a/b"}, "{T}/a/b"), work("UpperCase", {"--WORKDIR={T}/a/b"}, "{T}/a/b"),
        work("LongerName", {"--workDirectory={T}/a/b"}, "{T}/a/b"),
        work("FirstEqualsOnly", {"--workDir={T}/a=b"}, "{T}/a=b"),
        work("LaterOverrides", {"--workDir={T}/one", "--workDir={T}/two"}, "{T}/two"),
        work("EmptyGivesDefault", {"--workDir="}, "{DATA}"),
        work("RelativeToTheApplicationFolder", {"--workDir=data"}, "data"),
        work("LastTakesTheAppendedOption", {"--workDir"}, "--nativeLauncherVersion"),
        work("ValueIsExaminedAgain", {"--workDir", "--skipUpdate"}, "--skipUpdate", UpdateBehaviour::Skip),
        work("NonAsciiLetterDoesNotFold", {"--workD\xC4\xB0r={T}/x"}, "{DATA}"),
        work("ShorterThanTheName", {"--work"}, "{DATA}"), work("PrefixOnlyAtTheStart", {"x--workDir={T}/x"}, "{DATA}")),
    [](const auto& info) { return std::string(info.param.name); });

OptionCase tmp(const char* name, std::vector<std::string> options, std::string tmpDir) {
    OptionCase c{name, std::move(options)};
    c.tmpDir = tmpDir;
    return c;
}

// The optional keeps two outcomes apart: std::nullopt when the option is absent, and "." when it
// is present with an empty value.
OptionCase lock(const char* name, std::vector<std::string> options, std::optional<std::string> lockDir) {
    OptionCase c{name, std::move(options)};
    c.lockDir = lockDir;
    return c;
}

// The behaviour has no default argument here, because giving this option switches updates to Skip
// and a row has to say so. The work folder stays at its default, as the option moves the launcher
// folder alone.
OptionCase launcher(const char* name, std::vector<std::string> options, std::string launcherDir,
                    UpdateBehaviour expected) {
    OptionCase c{name, std::move(options)};
    c.launcherDir = launcherDir;
    c.behaviour = expected;
    return c;
}

// An empty value means something different for each option. "--tmpDir=" falls back to the default
// folder, "--lockDir=" yields a present lock folder ".", and "--launcherComponentDir=" falls back
// to the default launcher folder but still gives Skip, so it is the option's presence and not its
// value that turns updates off.
INSTANTIATE_TEST_SUITE_P(
    OtherFolders, Options,
    ::testing::Values(
        tmp("TmpAfterEquals", {"--tmpDir={T}/t"}, "{T}/t"), tmp("TmpNextElement", {"--TMPDIR", "{T}/t"}, "{T}/t"),
        tmp("TmpEmptyGivesDefault", {"--tmpDir="}, "{TMP}"), lock("LockAbsentByDefault", {}, std::nullopt),
        lock("LockGiven", {"--lockDir={T}/l"}, "{T}/l"), lock("LockNextElement", {"--lockdir", "{T}/l"}, "{T}/l"),
        lock("LockEmptyIsPresent", {"--lockDir="}, "."),
        launcher("LauncherGivenSkipsUpdates", {"--launcherComponentDir={T}/c"}, "{T}/c", UpdateBehaviour::Skip),
        launcher("LauncherNextElement", {"--launcherComponentDir", "{T}/c"}, "{T}/c", UpdateBehaviour::Skip),
        launcher("LauncherEmptyStillSkips", {"--launcherComponentDir="}, "{DATA}/launcher", UpdateBehaviour::Skip)),
    [](const auto& info) { return std::string(info.param.name); });

// Skip wins over Force in either order, and the Skip that comes with "--launcherComponentDir" also
// survives a later "--repair". The last value does not simply win here, as it does for the work
// folder.
INSTANTIATE_TEST_SUITE_P(
    Behaviour, Options,
    ::testing::Values(behaviour("Default", {}, UpdateBehaviour::Normal),
                      behaviour("Repair", {"--repair"}, UpdateBehaviour::Force),
                      behaviour("RepairByPrefix", {"--repairNow"}, UpdateBehaviour::Force),
                      behaviour("Skip", {"--SKIPUPDATE"}, UpdateBehaviour::Skip),
                      behaviour("SkipThenRepair", {"--skipUpdate", "--repair"}, UpdateBehaviour::Skip),
                      behaviour("RepairThenSkip", {"--repair", "--skipUpdate"}, UpdateBehaviour::Skip),
                      launcher("LauncherThenRepair", {"--launcherComponentDir=x", "--repair"}, "x",
                               UpdateBehaviour::Skip),
                      behaviour("UnknownIgnored", {"--verbose", "-psn_0_1", "plain"}, UpdateBehaviour::Normal)),
    [](const auto& info) { return std::string(info.param.name); });

class SettingsBuild : public apptest::SettingsFixture {};

// "--lockDir" is put last on purpose: its value can then only come from the appended pair, which
// shows that the pair is added before the options are read. With five elements from argsWith and
// one option, the pair lands at positions 6 and 7.
TEST_F(SettingsBuild, AppendsTheVersionPairAndExaminesIt) {
    std::vector<std::string> args = argsWith({"--lockDir"});
    const std::size_t before = args.size();
    const Settings settings(args);
    // Stops the test if nothing was appended, since the two lines below would index past the end.
    ASSERT_EQ(args.size(), before + 2);
    EXPECT_EQ(args[before], "--nativeLauncherVersion");
    EXPECT_EQ(args[before + 1], BuildConfig.version);
    EXPECT_EQ(settings.args, &args);
    ASSERT_TRUE(settings.lockDir);
    EXPECT_EQ(settings.lockDir->toUnixyPath(), "--nativeLauncherVersion");
}

TEST_F(SettingsBuild, DefaultsWithoutOptions) {
    std::vector<std::string> args = argsWith({});
    const Settings settings(args);
    EXPECT_EQ(settings.applicationDir.toUnixyPath(), app());
    // The constructor enters the application folder, so relative paths resolve there from then on;
    // the fixture's destructor goes back.
    EXPECT_EQ(fs::current_path().string(), app());
    EXPECT_EQ(settings.executablePath.toUnixyPath(), folder / "app/MacOS/exe");
    EXPECT_EQ(settings.workDir.toUnixyPath(), dataFolder());
    EXPECT_EQ(settings.launcherDir.toUnixyPath(), dataFolder() + "/launcher");
    EXPECT_EQ(settings.runtimeDir.toUnixyPath(), dataFolder() + "/runtime/jre-x64");
    EXPECT_EQ(settings.tmpDir.toUnixyPath(), tmpFolder());
    EXPECT_TRUE(settings.is64);
    EXPECT_EQ(settings.jreName, "jre-x64");
    EXPECT_EQ(settings.jarName, "launcher.jar");
    EXPECT_EQ(settings.javaMainClass, BuildConfig.javaMainClass);
    EXPECT_TRUE(settings.checkValidApplicationDirectory());
}

// The check runs before the folders are made: a first run reports the missing work folder,
// and the folder exists afterwards, so the next run reports nothing.
TEST_F(SettingsBuild, MissingWorkFolderIsReportedThenCreated) {
    std::vector<std::string> args = argsWith({});
    const Settings first(args);
    EXPECT_EQ(first.startDirectoryError,
              "Cannot start Orvalinth in \"" + dataFolder() + "\": the specified path is not a valid directory.");
    EXPECT_FALSE(first.checkValidStartDirectory());
    EXPECT_TRUE(fs::is_directory(dataFolder()));
    EXPECT_TRUE(fs::is_directory(dataFolder() + "/launcher"));
    // The runtime folder is only derived, as the defaults test shows; construction makes the work
    // and launcher folders but not this one.
    EXPECT_FALSE(fs::exists(dataFolder() + "/runtime"));

    // A new vector, because the first one already carries the appended version pair.
    std::vector<std::string> again = argsWith({});
    const Settings second(again);
    EXPECT_EQ(second.startDirectoryError, "");
    EXPECT_TRUE(second.checkValidStartDirectory());
}

TEST_F(SettingsBuild, FileInPlaceOfTheWorkFolderIsReported) {
    // The temporary stream is destroyed at the end of this statement, so the file is on disk
    // before Settings looks at it. Something that exists but is no folder gets the same text as a
    // missing folder, without an error message part.
    std::ofstream(folder / "file") << "x";
    std::vector<std::string> args = argsWith({"--workDir=" + (folder / "file")});
    const Settings settings(args);
    EXPECT_EQ(settings.startDirectoryError,
              "Cannot start Orvalinth in \"" + (folder / "file") + "\": the specified path is not a valid directory.");
}

// Depends on the order inside the constructor: the application folder must be entered before the
// folders are made, or "data" would appear in whatever folder the tests were started from.
TEST_F(SettingsBuild, RelativeWorkFolderIsMadeInsideTheApplicationFolder) {
    std::vector<std::string> args = argsWith({"--workDir=data"});
    const Settings settings(args);
    EXPECT_TRUE(fs::is_directory(folder / "app/data/launcher"));
}

// A failed change of folder is recorded in the error text and does not end the construction: the
// current folder stays as it was, and the work folder is still made.
TEST_F(SettingsBuild, MissingApplicationFolderIsReportedAndTheRunGoesOn) {
    const fs::path before = fs::current_path();
    std::vector<std::string> args = {"/prog", "--nativeStartupPath", folder / "none", "--workDir=" + (folder / "w")};
    const Settings settings(args);
    EXPECT_EQ(settings.applicationDirectoryError, "Cannot access application directory \"" + (folder / "none") +
                                                      "\". Error message: No such file or directory");
    EXPECT_FALSE(settings.checkValidApplicationDirectory());
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(fs::is_directory(folder / "w"));
}

// The updater stages downloads in the temporary folder: only its owner may enter it.
TEST_F(SettingsBuild, TemporaryFolderIsPrivateAndItsParentsAreMade) {
    // Replaces the fixture's TMPDIR and must come before the construction, which reads the
    // variable. Neither "deeper" nor "still" exists yet, so the parents have to be made as well.
    kelmor_test::ScopedEnv nested("TMPDIR", (folder / "tmp/deeper/still").c_str());
    std::vector<std::string> args = argsWith({});
    const Settings settings(args);
    struct stat status {};
    ASSERT_EQ(::stat((folder / "tmp/deeper/still/OrvalinthLauncher").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask leaves just the permission bits, without the file type; 0700 gives the owner full
    // access and group and others none.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// The file put in beforehand shows that a folder left from an earlier run is neither emptied nor
// replaced.
TEST_F(SettingsBuild, ExistingTemporaryFolderIsUsedAsItIs) {
    fs::create_directories(tmpFolder());
    std::ofstream(tmpFolder() + "/kept") << "x";
    std::vector<std::string> args = argsWith({});
    const Settings settings(args);
    EXPECT_TRUE(fs::exists(tmpFolder() + "/kept"));
}

// The rows pin down what is passed on. The first two elements are dropped by position, as "plain"
// in the last row shows, and so are elements equal to "--repair" or "--skipUpdate". That
// comparison is exact, unlike the reading of options: "--repairNow" and "--REPAIR" stay in the
// list. The appended version pair comes last.
TEST_F(SettingsBuild, JavaArguments) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> java;
    };
    const std::string v = BuildConfig.version;
    const std::string x = folder / "x";
    const Case cases[] = {
        {{"/prog", "-psn_0_1", "--workDir", x, "--repair"}, {"--workDir", x, "--nativeLauncherVersion", v}},
        {{"/prog", "-psn_0_1"}, {"--nativeLauncherVersion", v}},
        {{"/prog", "plain", "--skipUpdate", "value", "--repairNow", "--REPAIR", "--repair"},
         {"value", "--repairNow", "--REPAIR", "--nativeLauncherVersion", v}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const Settings settings(args);
        EXPECT_EQ(settings.getJavaArguments(), c.java);
    }
}

// The search goes on behind the inserted text, so replacing "a" by "aa" in "aa" gives "aaaa" and
// ends, even though the replacement contains the searched text. An empty search text leaves the
// input unchanged.
TEST(SettingsText, ReplaceString) {
    struct Case {
        std::string text, from, to, result;
    };
    const Case cases[] = {
        {"<game><game>", "<game>", "Orvalinth", "OrvalinthOrvalinth"},
        {"aa", "a", "aa", "aaaa"},
        {"abc", "", "x", "abc"},
        {"abcabc", "c", "", "abab"},
        {"", "a", "b", ""},
        {"no match", "<game>", "x", "no match"},
        {"x<game>", "<game>", "<game>", "x<game>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Settings::replaceString(c.text, c.from, c.to), c.result) << c.text;
}

TEST_F(SettingsBuild, UserTextsNameTheGame) {
    std::vector<std::string> args = argsWith({});
    const Settings s(args);
    EXPECT_EQ(s.messageTitle, "Orvalinth Launcher");
    EXPECT_EQ(s.msgNotWritable,
              "Unable to start Orvalinth, if you are running from a dmg, please drag to Applications and try again");
    EXPECT_EQ(s.msgNetworkInitFailed, "Unable to initialize the network library.");
    EXPECT_EQ(s.msgUpdateNativeLauncherFailed, "Unable to update the Orvalinth Native Launcher");
    EXPECT_EQ(s.msgUpdateGameLauncherFailed, "Unable to update the Orvalinth Game Launcher");
    EXPECT_EQ(s.msgUpdateRuntimeFailed, "Unable to update the Orvalinth Runtime Environment");
    EXPECT_EQ(s.msgStartRuntimeFailed,
              "Unable to start the Orvalinth Runtime Environment. This is most likely caused by a corruption. Please "
              "try to reinstall Orvalinth.");
    EXPECT_EQ(Settings::getApplicationName(), "Orvalinth launcher");
    // A static call that needs no Settings object; the expected folder lies under the HOME set by
    // the fixture.
    EXPECT_EQ(Settings::getAppDataFolder().toUnixyPath(), dataFolder());
}

}  // namespace
