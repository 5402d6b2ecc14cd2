// The launch arguments of the relaunched instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/Relaunch.h"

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

}  // namespace
