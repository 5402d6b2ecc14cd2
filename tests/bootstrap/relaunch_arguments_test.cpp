// The launch arguments of the relaunched instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "application/Relaunch.h"
#include "tests/fixtures/turkish_locale.h"

namespace {

std::vector<std::string> relaunchedWith(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return relaunchArguments(static_cast<int>(argv.size()), pointers.data());
}

TEST(RelaunchArguments, AreTheProcessArgumentsWithoutItsPathAndWithoutWhatForcedTheRepair) {
    const struct {
        std::vector<std::string> argv;
        std::vector<std::string> expected;
    } cases[] = {
        {{"/x/Orvalinth"}, {}},
        {{"/x/Orvalinth", "--workDir", "/d", "-psn_0_1"}, {"--workDir", "/d", "-psn_0_1"}},
        // Every element the settings take as "--repair": a prefix in any case.
        {{"/x/Orvalinth", "--repair", "--REPAIR", "--repairNow", "--Repair=1", "--skipUpdate"}, {"--skipUpdate"}},
        // Not "--repair" to the settings: kept.
        {{"/x/Orvalinth", "-repair", "--repai", "x--repair", ""}, {"-repair", "--repai", "x--repair", ""}},
        {{"/x/Orvalinth", "--launcherui", "--repair", "--lockDir=/l"}, {"--launcherui", "--lockDir=/l"}},
    };
    for (const auto& c : cases) EXPECT_EQ(relaunchedWith(c.argv), c.expected) << c.argv.size();
}

// Run in the death test's child, where the text tables are made for the first time.
bool dropsTheRepairUnderTheTurkishLocale(const std::string& folder) {
    setenv("LOCPATH", folder.c_str(), 1);
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    return relaunchedWith({"/x/Orvalinth", "--REPAIR", "--RepaIr=1", "--lockDir=/l"}) ==
           std::vector<std::string>{"--lockDir=/l"};
}

// The settings fold options as ASCII whatever the locale; a relaunch that kept an option they
// took as "--repair" would force the same update again on every relaunch.
TEST(RelaunchArgumentsDeathTest, DropWhatTheSettingsTakeAsRepairUnderATurkishLocale) {
    const std::string folder = kelmor_test::turkishLocaleFolder();
    if (folder.empty()) GTEST_SKIP() << "no Turkish locale can be compiled here (localedef or the locales data missing)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(dropsTheRepairUnderTheTurkishLocale(folder) ? 0 : 1), ::testing::ExitedWithCode(0), "");
    kelmor_test::removeTurkishLocaleFolder(folder);
}

}  // namespace
