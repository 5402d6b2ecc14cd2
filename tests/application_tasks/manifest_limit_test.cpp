// A release manifest whose server never finishes: each transfer ends at its total limit, set small
// here, and the update fails after the handler's four transfers instead of waiting for ever.
#include <gtest/gtest.h>

#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

constexpr std::int64_t kSmallTransferMs = 400;

using ManifestLimit = UpdateTest;

TEST_F(ManifestLimit, AManifestThatTricklesWithoutEndFailsAfterFourTransfersOfLimitedLength) {
    const fs::path tree = work() / "tree";
    writeFile(tree / "file.txt", "contents\n");
    const UpdateEntry entry = release(tree, "1.0");
    const std::string manifestPath = entry.url.substr(backend.baseUrl().size() - 1);
    ASSERT_TRUE(backend.setFault(manifestPath, "trickle"));
    RecordCapture records;

    ::testing::internal::CaptureStdout();
    const bool updated = vorpelUpdate(queue, entry, kelmor::filesystem::path::fromUnixyPath(target().string()),
                                      kelmor::filesystem::path::fromUnixyPath(staging().string()), nullptr, nullptr,
                                      update_watchers{}, kSmallTransferMs);
    ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE(updated);
    EXPECT_EQ(requestedPaths(backend), std::vector<std::string>(4, manifestPath));
    EXPECT_EQ(records.crumbsWith("] NetQueue: Action timed out: " + entry.url).size(), 4u);
    EXPECT_EQ(records.crumbsWith("] Could not get manifest from vorpel backend.").size(), 1u);
    EXPECT_FALSE(fs::exists(target() / "file.txt"));
}

}  // namespace
}  // namespace update_test
