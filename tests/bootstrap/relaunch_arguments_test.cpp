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

// Dropping what the settings take as "--repair" would hand a value to the option before it
// (`--workDir --repair -psn_0_1` would become a work folder named -psn_0_1); the relaunch
// mark, not the arguments, tells the new instance that the repair is done.
TEST(RelaunchArguments, AreTheProcessArgumentsWithoutItsPathUnchanged) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--workDir", "/d", "-psn_0_1"},
        {"--workDir", "--repair", "-psn_0_1"},
        {"--repair", "--REPAIR", "--repairNow", "--Repair=1", "--skipUpdate"},
        {"--launcherui", "--lockDir=/l", "", "x--repair"},
    };
    for (const auto& own : cases) {
        std::vector<std::string> argv = {"/x/Orvalinth"};
        argv.insert(argv.end(), own.begin(), own.end());
        EXPECT_EQ(relaunchedWith(argv), own) << own.size();
    }
}

}  // namespace
