// The shared start-up step: locale, settings and the start-up lines with their breadcrumbs.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "application/BuildConfig.h"
#include "application/Common.h"
#include "application/ProxyInformation.h"
#include "platform/Platform.h"
#include "tests/application/RecordCapture.h"
#include "tests/application/SettingsFixture.h"

namespace {

class CommonSetup : public apptest::SettingsFixture {
protected:
    // The locale belongs to the whole process, and the setup under test changes it. The destructor
    // puts "C" back even after a failed assertion, so later tests do not inherit it.
    ~CommonSetup() override { std::setlocale(LC_ALL, "C"); }
};

// Paths go into the breadcrumbs shortened to their root and leaf; the log line gets the same.
TEST_F(CommonSetup, WritesTheStartUpLinesInOrder) {
    // The variable must be set before `commonSetup` runs, since the setup takes its locale from
    // the environment. The null query further down only reads the current locale.
    kelmor_test::ScopedEnv locale("LC_ALL", "C.UTF-8");
    std::vector<std::string> args = argsWith({"--workDir=" + (folder / "work")});
    // Capturing starts after the arguments are built and before the setup, so the counts below
    // cover the setup's own output.
    apptest::RecordCapture capture;
    const Settings settings = commonSetup(args);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
    EXPECT_EQ(settings.workDir.toUnixyPath(), folder / "work");

    const std::vector<std::string> expected = {
        std::string("Native Launcher Version: ") + BuildConfig.version,
        "Operating System: " + kelmor::platform::getOSFriendlyName(),
        "Application Data directory: //.../orvalinth",
        "Executable Path: //.../exe",
        "App Directory dir: //.../app",
        "Game data directory: //.../work",
        "Launcher dir: //.../launcher",
        "Java dir: //.../jre-x64",
        "TmpDir dir: //.../OrvalinthLauncher",
        "x64: true",
    };
    const auto records = capture.records();
    // Equal sizes rule out extra or missing lines, and they keep the indexing in the loop within
    // range.
    ASSERT_EQ(records.size(), expected.size());
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i].kind, "crumb");
        EXPECT_EQ(records[i].level, "info");
        EXPECT_EQ(records[i].category, "config");
        // A breadcrumb carries the full log line, head included. The expected message is therefore
        // compared as the ending after "] ", the close of the head.
        EXPECT_EQ(records[i].text, lines[i]);
        EXPECT_EQ(apptest::lineSeverity(lines[i]), "Info");
        EXPECT_TRUE(lines[i].ends_with("] " + expected[i])) << lines[i];
        // The head names the source file of the logging call, which has to be the shared setup and
        // not a helper.
        EXPECT_NE(lines[i].find("Common.cpp("), std::string::npos) << lines[i];
    }
}

TEST_F(CommonSetup, NoProxyOnThisPlatform) {
    const ProxyInformation& proxy = ProxyInformation::instance;
    EXPECT_TRUE(proxy.autoConfigUrl.empty() && proxy.manualProxy.empty() && proxy.bypassList.empty() &&
                proxy.proxyHost.empty() && proxy.proxyPort.empty());
    // The three marks show whether a fetch touches its field: if one cleared `manualProxy`, for
    // example, the joined text would be "ac" and not "abc".
    ProxyConfig config{"a", "b", "c"};
    ProxyInformation::_fetchProxyAutoConfigURL(config);
    ProxyInformation::_fetchManualProxy(config);
    ProxyInformation::_fetchProxyBypassList(config);
    EXPECT_EQ(config.autoConfigUrl + config.manualProxy + config.bypassList, "abc");
    apptest::RecordCapture capture;
    // With no proxy values to report, printing leaves neither a breadcrumb nor a log line.
    printProxyInformation();
    EXPECT_TRUE(capture.records().empty());
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
