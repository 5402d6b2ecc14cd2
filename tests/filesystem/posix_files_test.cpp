// Open files: reading in chunks, writing, sizing and closing C streams.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "filesystem/posix_filesystem.h"
#include "temp_tree.h"

namespace kelmor::filesystem {
namespace {

using testing::temp_tree;

TEST(PosixOpenFile, ReadsInChunksUpToTheEnd) {
    temp_tree tree;
    tree.make_file("f", std::string(40000, 'q'));
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("f"), "rb", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(fs.file_size(f, ec), 40000u);

    std::string out;
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fs.read_file(f, out, 32768, ec));
        sizes.push_back(out.size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{32768, 7232, 0}));
    EXPECT_TRUE(fs.read_file(f, out, 0, ec));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ec);
    EXPECT_TRUE(fs.close_file(f, ec));
    EXPECT_TRUE(f.empty());
}

TEST(PosixOpenFile, SizingKeepsTheReadPosition) {
    temp_tree tree;
    tree.make_file("f", "0123456789");
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("f"), "rb", ec);
    std::string out;
    fs.read_file(f, out, 4, ec);
    EXPECT_EQ(fs.file_size(f, ec), 10u);
    fs.read_file(f, out, 100, ec);
    EXPECT_EQ(out, "456789");
    fs.close_file(f, ec);
}

TEST(PosixOpenFile, AMaxNoStringCanHoldFailsWithACode) {
    temp_tree tree;
    tree.make_file("f", "content");
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("f"), "rb", ec);
    ASSERT_FALSE(ec);
    std::string out = "before";
    // -1 is what file_size gives for a folder; a whole-file reader may pass it on.
    for (const unsigned long max : {~0ul, static_cast<unsigned long>(out.max_size()) + 1}) {
        ec.clear();
        bool read = true;
        EXPECT_NO_THROW(read = fs.read_file(f, out, max, ec)) << max;
        EXPECT_FALSE(read) << max;
        EXPECT_EQ(ec, std::errc::value_too_large) << max;
        EXPECT_TRUE(out.empty()) << max;
    }
    // The stream is still usable.
    ec.clear();
    EXPECT_TRUE(fs.read_file(f, out, 100, ec));
    EXPECT_EQ(out, "content");
    fs.close_file(f, ec);
}

TEST(PosixOpenFile, WritesAndClosesOnce) {
    temp_tree tree;
    const posix_filesystem fs;
    std::error_code ec;
    file_handle f = fs.open_file(tree.at("out"), "wb", ec);
    ASSERT_FALSE(ec);
    const std::string data(100000, 'z');
    EXPECT_TRUE(fs.write_file(f, data.data(), data.size(), ec));
    EXPECT_TRUE(fs.write_file(f, nullptr, 0, ec));
    EXPECT_TRUE(fs.close_file(f, ec));
    EXPECT_EQ(tree.read("out"), data);

    // An emptied handle: closing again succeeds and leaves the caller's code alone.
    ec = std::make_error_code(std::errc::interrupted);
    EXPECT_TRUE(fs.close_file(f, ec));
    EXPECT_EQ(ec, std::errc::interrupted);
}

TEST(PosixOpenFile, EmptyHandleAndFailedOpen) {
    temp_tree tree;
    tree.make_file("existing", "x");
    const posix_filesystem fs;
    file_handle none;
    std::error_code ec;
    std::string out;
    EXPECT_FALSE(fs.read_file(none, out, 8, ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);
    EXPECT_EQ(out, std::string(8, '\0'));
    ec.clear();
    EXPECT_EQ(fs.file_size(none, ec), unknown_file_size);
    EXPECT_EQ(ec, std::errc::invalid_argument);
    ec.clear();
    EXPECT_FALSE(fs.write_file(none, "x", 1, ec));
    EXPECT_EQ(ec, std::errc::invalid_argument);

    EXPECT_TRUE(fs.open_file(tree.at("missing"), "rb", ec).empty());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs.open_file(tree.at("existing"), "wbx", ec).empty());
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(tree.read("existing"), "x");
}

TEST(PosixOpenFile, WriteErrorsAreReported) {
    const posix_filesystem fs;
    std::error_code ec;
    file_handle full = fs.open_file(path::fromUnixyPath("/dev/full"), "wb", ec);
    ASSERT_FALSE(ec);
    const std::string data(1 << 16, 'x');
    EXPECT_FALSE(fs.write_file(full, data.data(), data.size(), ec));
    EXPECT_EQ(ec, std::errc::no_space_on_device);
    std::error_code close_ec;
    fs.close_file(full, close_ec);
}

// A stream whose writes make no progress and say nothing, as some devices and filters do.
ssize_t silent_write(void*, const char*, size_t) { return 0; }

TEST(PosixOpenFile, AShortWriteWithoutErrnoIsAnIoError) {
    const posix_filesystem fs;
    cookie_io_functions_t io{};
    io.write = silent_write;
    file_handle silent{::fopencookie(nullptr, "w", io)};
    ASSERT_FALSE(silent.empty());
    ASSERT_EQ(std::setvbuf(silent.stream, nullptr, _IONBF, 0), 0);

    // A stale errno from earlier work must neither be retried on nor reported.
    errno = EAGAIN;
    std::error_code ec;
    EXPECT_FALSE(fs.write_file(silent, "abc", 3, ec));
    EXPECT_EQ(ec, std::errc::io_error);
    std::error_code close_ec;
    fs.close_file(silent, close_ec);
}

}  // namespace
}  // namespace kelmor::filesystem
