// The build constants: the values the build set, their forms, and that they can be read
// from static initialisers and destructors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "application/BuildConfig.h"
#include "tests/fixtures/temp_folder.h"

namespace {

TEST(BuildConfig, HoldsTheValuesTheBuildSet) {
    EXPECT_STREQ(BuildConfig.version, KELMOR_BUILD_NUMBER);
    EXPECT_STREQ(BuildConfig.buildTime, KELMOR_BUILD_TIME);
    EXPECT_STREQ(BuildConfig.commitHash, KELMOR_COMMIT_HASH);
    EXPECT_STREQ(BuildConfig.updateManifestURL, KELMOR_UPDATE_MANIFEST_URL);
    EXPECT_STREQ(BuildConfig.javaMainClass, KELMOR_JAVA_MAIN_CLASS);
    EXPECT_STREQ(BuildConfig.appDataName, KELMOR_APP_DATA_NAME);
    EXPECT_STREQ(BuildConfig.shortLinkURL, KELMOR_SHORT_LINK_URL);
    EXPECT_STREQ(BuildConfig.secondLauncherType, KELMOR_SECOND_LAUNCHER_TYPE);
}

TEST(BuildConfig, TextsHaveTheirForms) {
    EXPECT_TRUE(std::regex_match(BuildConfig.commitHash, std::regex("[0-9a-f]{40}"))) << BuildConfig.commitHash;
    EXPECT_TRUE(std::regex_match(BuildConfig.buildTime, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << BuildConfig.buildTime;
    EXPECT_TRUE(std::regex_match(BuildConfig.updateManifestURL,
                                 std::regex(R"(https?://[^/]+/v1/products/launcher/[0-9a-f]{40}/mac-os\.json)")))
        << BuildConfig.updateManifestURL;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(BuildConfig, ReadableWhileTheProgramStartsAndEnds) {
    kelmor_test::TempFolder folder;
    const std::string file = folder / "snapshot.txt";
    const std::string command = std::string(APPLICATION_BUILD_CONFIG_PROBE) + " " + file;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::vector<std::string> expected = {BuildConfig.version,       BuildConfig.buildTime,
                                               BuildConfig.commitHash,    BuildConfig.updateManifestURL,
                                               BuildConfig.javaMainClass, BuildConfig.appDataName,
                                               BuildConfig.shortLinkURL,  BuildConfig.secondLauncherType};
    std::vector<std::string> want = {"start"};
    want.insert(want.end(), expected.begin(), expected.end());
    want.push_back("exit");
    want.insert(want.end(), expected.begin(), expected.end());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(lines(text.str()), want);
}

}  // namespace
