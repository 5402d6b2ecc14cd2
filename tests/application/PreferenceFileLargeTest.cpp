// A preference file of 100 MB: read and sealed like any other (slow under the sanitizers).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "application/utils/LauncherConfiguration.h"
#include "tests/application/RecordCapture.h"
#include "tests/fixtures/temp_folder.h"

namespace {

using kelmor::filesystem::path;

// Not a size limit: a large file is read and sealed like any other, and its values count.
TEST(PreferenceFileLarge, HundredMegabyteFileIsReadWhole) {
    kelmor_test::TempFolder folder;
    apptest::RecordCapture capture;
    const std::string filler(100u << 20, 'x');
    std::ofstream(folder / "launcher_settings.json", std::ios::binary)
        << R"({"padding":")" << filler << R"(","deviceId":9,"channel":"big"})";
    vorpel::SelectionStrategy strategy = vorpel::SelectionStrategy::StableVersions;
    unsigned clientId = 0;
    std::string channel;
    EXPECT_TRUE(LauncherConfiguration::readUpdatePreferences(path::fromUnixyPath(folder / "launcher_settings.json"),
                                                             false, strategy, clientId, channel));
    EXPECT_EQ(clientId, 9u);
    EXPECT_EQ(channel, "big");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("xxxx"), std::string::npos);
}

}  // namespace
