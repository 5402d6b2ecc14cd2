/*
 * Checks the start of the launcher as a Java program: first the argument list alone, then a real
 * child process, then a missing program. A shell script stands in for Java and writes down what it
 * was given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/tasks/StartLibrary.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/start_library/StartFixture.h"

namespace {

using Texts = std::vector<std::string>;

class StartJarTest : public start_test::StartFixture {};

struct JarCase {
    const char* what;
    std::string osName;
    ProxyInformation proxy;
    Texts between;  // what comes between the main class and the Java arguments
};

TEST_F(StartJarTest, ArgumentsNameTheJarAndAddTheSystemAndProxyOptions) {
    Settings& settings = makeSettings({"--repair", "--skipUpdate"});
    const std::string jar = root + "/launcher/launcher.jar";
    const JarCase cases[] = {
        {"macOS, no proxy", "OSX 13.4", {}, {}},
        {"Windows 10, no proxy", "Windows 10 Pro", {}, {"--winTen"}},
        {"Windows 11", "Windows 11", {}, {}},
        {"a proxy", "OSX 13.4", {"", "", "", "proxy.local", "3128"}, {"--proxyHost", "proxy.local", "--proxyPort", "3128"}},
        {"a host without a port", "OSX 13.4", {"", "", "", "proxy.local", ""}, {}},
        {"both", "Windows 10", {"", "", "", "h", "1"}, {"--winTen", "--proxyHost", "h", "--proxyPort", "1"}},
    };
    for (const JarCase& test : cases) {
        Texts expected{"-cp", jar, settings.javaMainClass};
        expected.insert(expected.end(), test.between.begin(), test.between.end());
        // The Java arguments are taken from the settings, so this test fixes their place at the
        // end, not their content.
        const Texts java = settings.getJavaArguments();
        expected.insert(expected.end(), java.begin(), java.end());
        EXPECT_EQ(javaLaunchArguments(settings, test.osName, test.proxy), expected) << test.what;
    }
    EXPECT_EQ(settings.javaMainClass, "net.orvalinth.launcher.Main");
}

TEST_F(StartJarTest, RunsTheRuntimesJavaInTheWorkFolderAndWaitsForIt) {
    // Writing over the existing file keeps the execute permission the fixture gave it. The script
    // leaves its notes beside itself, and they can be read right after the call only because
    // StartJar waits for the child.
    std::ofstream(java) << "#!/bin/sh\npwd > \"$0.cwd\"\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit 3\n";
    Settings& settings = makeSettings();
    ASSERT_TRUE(StartJar(settings));  // an exit status of 3 still counts as started
    EXPECT_EQ(kelmor_test::readLines(java + ".cwd"), Texts{root + "/data"});
    // Empty system and proxy data stand for a machine where neither adds an option.
    EXPECT_EQ(kelmor_test::readLines(java + ".args"), javaLaunchArguments(settings, "", ProxyInformation{}));
}

TEST_F(StartJarTest, AMissingJavaProgramIsAFailure) {
    std::filesystem::remove(java);
    EXPECT_FALSE(StartJar(makeSettings()));
}

}  // namespace
