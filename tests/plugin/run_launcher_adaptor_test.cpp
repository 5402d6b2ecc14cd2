/*
 * Checks that RunLauncherAdaptor hands its five arguments to the given function and returns that
 * function's result. recordingRun copies what it receives into seen, in parameter order, and
 * answers 42.
 */
#include "plugin/RunLauncherAdaptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> seen;

int recordingRun(const char* gameDataDir, const char* javaExecutable, const char* lockDir, int argc, char** argv) {
    seen = {gameDataDir, javaExecutable, lockDir};
    for (int i = 0; i < argc; ++i) seen.emplace_back(argv[i]);
    return 42;
}

TEST(RunLauncherAdaptor, PassesTheFiveArgumentsAndAnswersTheResult) {
    char first[] = "launcher";
    char second[] = "--workDir";
    char* argv[] = {first, second, nullptr};
    EXPECT_EQ(RunLauncherAdaptor(&recordingRun, "/data", "/jre/bin/java", "", 2, argv), 42);
    EXPECT_EQ(seen, (std::vector<std::string>{"/data", "/jre/bin/java", "", "launcher", "--workDir"}));
}

}  // namespace
