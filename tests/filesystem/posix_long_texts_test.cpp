// Texts the system hands back longer than the buffers first offered for them: link contents
// whose recorded size is 0 or too small, and a current folder longer than the longest path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cwd_guard.h"
#include "filesystem/posix_filesystem.h"
#include "temp_tree.h"

namespace kelmor::filesystem {
namespace {

using testing::temp_tree;

const std::string long_name(200, 'f');

// Makes and enters `levels` folders named `long_name` below the current folder; returns the
// text added to the current folder's path.
std::string enter_chain(int levels) {
    std::string added;
    for (int level = 0; level < levels; ++level) {
        if (::mkdir(long_name.c_str(), 0755) != 0 || ::chdir(long_name.c_str()) != 0) return {};
        added += "/";
        added += long_name;
    }
    return added;
}

TEST(PosixLongTexts, ReadSymlinkGrowsItsBufferPastARecordedSizeOfZeroOrTooSmall) {
    temp_tree tree;
    testing::cwd_guard restore;
    ASSERT_EQ(::chdir(tree.root().toUnixyPath().c_str()), 0);
    const std::string below = enter_chain(10);  // about 2000 bytes: past the 1024 first offered
    ASSERT_FALSE(below.empty());
    const std::string cwd = tree.root().toUnixyPath() + below;
    const int file = ::open("data", O_CREAT | O_RDONLY, 0644);
    ASSERT_GE(file, 0);

    struct link_case {
        std::string link;
        std::string content;
    };
    // The kernel records 0 as the size of the current-folder link and 64 for an open file's.
    const link_case cases[] = {{"/proc/self/cwd", cwd}, {"/proc/self/fd/" + std::to_string(file), cwd + "/data"}};
    const posix_filesystem fs;
    for (const auto& c : cases) {
        struct stat st {};
        ASSERT_EQ(::lstat(c.link.c_str(), &st), 0) << c.link;
        ASSERT_LT(static_cast<std::size_t>(st.st_size), c.content.size()) << c.link << " would need no growth";
        std::error_code ec;
        EXPECT_EQ(fs.read_symlink(path::fromUnixyPath(c.link), ec).toUnixyPath(), c.content) << c.link;
        EXPECT_FALSE(ec) << c.link << ": " << ec.message();
    }
    ::close(file);
}

TEST(PosixLongTexts, GetcwdGrowsItsBufferPastTheLongestPath) {
    temp_tree tree;
    testing::cwd_guard restore;
    ASSERT_EQ(::chdir(tree.root().toUnixyPath().c_str()), 0);
    const long longest = ::pathconf(".", _PC_PATH_MAX);
    const int levels = static_cast<int>((longest > 0 ? longest : 4096) / (long_name.size() + 1)) + 2;
    const std::string below = enter_chain(levels);
    ASSERT_FALSE(below.empty());
    const std::string expected = tree.root().toUnixyPath() + below;
    ASSERT_GT(static_cast<long>(expected.size()), longest);

    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_EQ(fs.getcwd(ec).toUnixyPath(), expected);
    EXPECT_FALSE(ec) << ec.message();
}

}  // namespace
}  // namespace kelmor::filesystem
