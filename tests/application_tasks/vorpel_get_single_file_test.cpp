// Fetching one named file of a release: decoded on the way, checked, or refused with its reason.
#include <gtest/gtest.h>

#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

class SingleFile : public UpdateTest {
protected:
    // Both files go into the tree before release() serves it as version 1.0. The repetitive text
    // is the one the tests expect as an lzma stream; the noise is fetched in its raw form.
    void SetUp() override {
        UpdateTest::SetUp();
        writeFile(work() / "tree" / "docs" / "big text.txt", compressibleText(50000, "single"));
        writeFile(work() / "tree" / "plain.bin", noise(3000, 1));
        entry = release(work() / "tree", "1.0");
    }

    // Uses the current entry, so a test can change entry first. Either list may be null, and its
    // values are then dropped.
    bool get(const std::string& file, const fs::path& destination, std::vector<double>* progress = nullptr,
             std::vector<std::string>* statuses = nullptr) {
        std::mutex mutex;
        return vorpelGetSingleFile(
            queue, entry, kelmor::filesystem::path::fromUnixyPath(file),
            kelmor::filesystem::path::fromUnixyPath(destination.string()),
            [&](double p) {
                std::lock_guard<std::mutex> lock(mutex);
                if (progress) progress->push_back(p);
            },
            [&](const std::string& s) {
                if (statuses) statuses->push_back(s);
            });
    }

    UpdateEntry entry;
};

TEST_F(SingleFile, AnLzmaFileArrivesDecodedAndARawOneAsItIs) {
    std::vector<double> progress;
    std::vector<std::string> statuses;
    ASSERT_TRUE(get("docs/big text.txt", work() / "out.txt", &progress, &statuses));
    EXPECT_EQ(readFile(work() / "out.txt"), compressibleText(50000, "single"));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Downloading manifest", "Downloading docs/big text.txt"}));
    ASSERT_FALSE(progress.empty());
    // The first value must be exactly 0.0; the later ones are held to the range, not to a rising
    // order.
    EXPECT_EQ(progress.front(), 0.0);
    for (double p : progress) {
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 100.0);
    }
    ASSERT_TRUE(get("plain.bin", work() / "plain.bin"));
    EXPECT_EQ(readFile(work() / "plain.bin"), noise(3000, 1));
}

TEST_F(SingleFile, AFileTheReleaseDoesNotHaveIsReportedAndNothingIsFetched) {
    RecordCapture records;
    // Clears the request list, so the one path counted below can only come from this get(): the
    // manifest, in which the lookup then fails.
    ASSERT_TRUE(backend.reset());
    EXPECT_FALSE(get("docs/missing.txt", work() / "out.txt"));
    EXPECT_EQ(records.crumbsWith("error update: ").size(), 1u);
    EXPECT_EQ(records.crumbsWith("] The manifest does not contain the requested file (docs/missing.txt).\n").size(), 1u);
    EXPECT_EQ(requestedPaths(backend).size(), 1u);
    EXPECT_FALSE(fs::exists(work() / "out.txt"));
}

TEST_F(SingleFile, AManifestThatCannotBeHadIsAnEvent) {
    RecordCapture records;
    // The URL still works but the hash belongs to other text, so the manifest that arrives cannot
    // match.
    entry.sha1 = SHA1::from_string("another manifest");
    EXPECT_FALSE(get("plain.bin", work() / "out.bin"));
    EXPECT_EQ(records.eventsWith("] Could not get manifest from vorpel backend.\n").size(), 1u);
}

TEST_F(SingleFile, AFailedDownloadNamesItsDestination) {
    const std::string url = ServedRelease(backend, entry).document["files"]["plain.bin"]["downloads"]["raw"]["url"].asString();
    // The base URL ends in a slash. Cutting one character early keeps it: a base of 23 characters
    // is cut at index 22, and the fault gets a path with its leading slash.
    ASSERT_TRUE(backend.setFault(url.substr(backend.baseUrl().size() - 1), "404"));
    RecordCapture records;
    EXPECT_FALSE(get("plain.bin", work() / "out.bin"));
    EXPECT_EQ(records.crumbsWith(") has failed to download to " + (work() / "out.bin").string() + "\n").size(), 1u);
    EXPECT_FALSE(fs::exists(work() / "out.bin"));
}

TEST_F(SingleFile, AStreamThatDecodesBeyondTheFileSizeIsRefused) {
    ServedRelease edited(backend, entry);
    // About 10 KB that decode to 64 MiB of zeros, served for a file of 50,000 bytes.
    const fs::path bomb = work() / "bomb.lzma";
    const std::string command = "head -c 67108864 /dev/zero | xz --format=lzma -c > '" + bomb.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Only the lzma download is swapped. The raw entry keeps the size and hash of the 50,000
    // bytes, which the decoded stream exceeds more than a thousandfold.
    edited.document["files"]["docs/big text.txt"]["downloads"]["lzma"] = edited.addObject(readFile(bomb));
    // Publishing gives the edited manifest an entry of its own, so the manifest is accepted and
    // the refusal comes from the stream.
    entry = edited.publish("bomb");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(get("docs/big text.txt", work() / "out.txt"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(work() / "out.txt"));
}

}  // namespace
}  // namespace update_test
