// Whole-file reads of what the manifests and the SHA-1 cache name: only a regular file has a
// size to read, anything else fails with a code instead of a read of a bogus length.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/src/vorpel/WholeFile.h"
#include "filesystem/posix_filesystem.h"
#include "tests/fixtures/temp_folder.h"

namespace {

using kelmor::filesystem::path;

TEST(WholeFile, ReadsARegularFileWhole) {
    kelmor_test::TempFolder folder;
    std::ofstream(folder / "f", std::ios::binary) << std::string(70000, 'w');
    std::ofstream(folder / "empty", std::ios::binary);
    const kelmor::filesystem::posix_filesystem fs;
    std::error_code ec = std::make_error_code(std::errc::interrupted);
    const auto text = vorpel::readWholeFile(fs, path::fromUnixyPath(folder / "f"), ec);
    EXPECT_FALSE(ec) << ec.message();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, std::string(70000, 'w'));
    const auto nothing = vorpel::readWholeFile(fs, path::fromUnixyPath(folder / "empty"), ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(nothing, std::optional<std::string>(""));
}

TEST(WholeFile, AnEntryWithoutASizeFailsWithACode) {
    kelmor_test::TempFolder folder;
    std::filesystem::create_directory(folder / "dir");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    // A writer keeps the pipe from blocking an open for reading, should one happen.
    const int holder = ::open((folder / "pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    const kelmor::filesystem::posix_filesystem fs;

    struct entry_case {
        const char* name;
        std::errc expected;
    };
    for (const entry_case c : {entry_case{"dir", std::errc::is_a_directory}, entry_case{"pipe", std::errc::invalid_argument},
                               entry_case{"missing", std::errc::no_such_file_or_directory}}) {
        std::error_code ec;
        std::optional<std::string> text;
        EXPECT_NO_THROW(text = vorpel::readWholeFile(fs, path::fromUnixyPath(folder / c.name), ec)) << c.name;
        EXPECT_FALSE(text.has_value()) << c.name;
        EXPECT_EQ(ec, c.expected) << c.name << ": " << ec.message();
    }
    ::close(holder);
}

}  // namespace
