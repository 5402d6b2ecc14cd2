/*
 * Reads product manifests from real files and checks that two kinds of failure stay apart: trouble
 * with the file goes into the error code, while trouble with the document goes to the reports.
 * Both leave components disengaged. The fixture writes its files into a folder of its own, and
 * FailingReads stands in for a disk whose reads fail.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/src/vorpel/Product.h"
#include "filesystem/posix_filesystem.h"
#include "tests/vorpel/ReportCapture.h"

namespace {

namespace fs = std::filesystem;
using kelmor::filesystem::path;

// Fails reads with EIO and counts closes, to show a failed read still closes the stream.
class FailingReads : public kelmor::filesystem::posix_filesystem {
public:
    bool read_file(kelmor::filesystem::file_handle&, std::string&, unsigned long, std::error_code& ec) const override {
        ec.assign(EIO, std::generic_category());
        return false;
    }
    // Counts the call and still passes it on, so the stream that was really opened is released.
    bool close_file(kelmor::filesystem::file_handle& file, std::error_code& ec) const override {
        ++closes;
        return posix_filesystem::close_file(file, ec);
    }
    // Mutable because close_file is const in the base class and has to count all the same.
    mutable int closes = 0;
};

class ProductFile : public ::testing::Test {
protected:
    void SetUp() override {
        vorpel::init();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("product-file-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    path write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return path::fromUnixyPath((folder / name).string());
    }

    fs::path folder;
    testsupport::ReportCapture reports;
};

TEST_F(ProductFile, ReadsAWholeFile) {
    kelmor::filesystem::posix_filesystem posix;
    std::error_code ec = std::make_error_code(std::errc::interrupted);  // cleared by a good read
    vorpel::product product = vorpel::product::fromVorpelManifestFile(
        posix, write("mac-os.json", R"({"launcher-java": [{"version": {"name": "17"}}]})"), ec);
    EXPECT_FALSE(ec);
    ASSERT_TRUE(product.components.has_value());
    EXPECT_EQ(product.components->at("launcher-java").at(0).version.name, "17");
}

TEST_F(ProductFile, EmptyOrUnreadableFilesGiveAnEmptyProduct) {
    kelmor::filesystem::posix_filesystem posix;
    std::error_code ec;
    EXPECT_FALSE(vorpel::product::fromVorpelManifestFile(posix, write("empty.json", ""), ec).components);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(reports.lines().empty());

    EXPECT_FALSE(vorpel::product::fromVorpelManifestFile(posix, path::fromUnixyPath((folder / "none").string()), ec).components);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);

    FailingReads failing;
    // ec still holds the missing-file error from the previous call, so it is cleared to make the
    // next check speak for this call alone.
    ec.clear();
    EXPECT_FALSE(vorpel::product::fromVorpelManifestFile(failing, write("a.json", "{}"), ec).components);
    EXPECT_EQ(ec, std::errc::io_error);
    // Exactly one close: the stream is neither left open after the failed read nor closed twice.
    EXPECT_EQ(failing.closes, 1);

    ec.clear();
    EXPECT_FALSE(vorpel::product::fromVorpelManifestFile(posix, write("bad.json", "{\"c\": 3}"), ec).components);
    EXPECT_FALSE(ec);  // the file was read; the document was not
    EXPECT_EQ(reports.parseErrors().size(), 1u);
}

}  // namespace
