// An implementation that overrides nothing: every primitive and what is built on them fails
// as not supported.
#include <gtest/gtest.h>

#include <functional>

#include "filesystem/base_filesystem.h"

namespace kelmor::filesystem {
namespace {

// This compiles only while base_filesystem has no pure virtual function, since the tests create
// objects of it.
class bare_filesystem : public base_filesystem {};

// Comparing two error codes compares value and category, so a call that reports the same number in
// another category fails the tests.
const auto not_supported = std::make_error_code(std::errc::operation_not_supported);

TEST(BaseFilesystem, EveryPrimitiveFailsAsNotSupported) {
    const bare_filesystem fs;
    const path p = path::fromUnixyPath("/x");
    // Default-constructed and never opened; it only serves to reach the functions that take a
    // handle.
    file_handle handle;
    std::string out;
    // Each callable returns true when its operation gave back that operation's own failure value:
    // false, an empty path, a null pointer or an "unknown" constant. The text beside it names the
    // call in failure messages. The lambdas capture the locals above by reference, so they must
    // run within this test.
    std::vector<std::pair<const char*, std::function<bool(std::error_code&)>>> calls = {
        {"exists", [&](std::error_code& ec) { return !fs.exists(p, ec); }},
        {"status", [&](std::error_code& ec) {
             // The status is kept in a local because both of its fields have to be checked after a
             // single call.
             const auto st = fs.status(p, ec);
             return st.type == file_type::unknown && st.permissions == perms_unknown;
         }},
        {"symlink_status", [&](std::error_code& ec) { return fs.symlink_status(p, ec).type == file_type::unknown; }},
        {"file_size", [&](std::error_code& ec) { return fs.file_size(p, ec) == unknown_file_size; }},
        {"read_symlink", [&](std::error_code& ec) { return fs.read_symlink(p, ec).empty(); }},
        {"is_writable", [&](std::error_code& ec) { return !fs.is_writable(p, ec); }},
        {"open_directory", [&](std::error_code& ec) { return fs.open_directory(p, ec) == nullptr; }},
        {"temp_directory_path", [&](std::error_code& ec) { return fs.temp_directory_path(ec).empty(); }},
        {"getcwd", [&](std::error_code& ec) { return fs.getcwd(ec).empty(); }},
        {"chdir", [&](std::error_code& ec) { return !fs.chdir(p, ec); }},
        {"absolute_path", [&](std::error_code& ec) { return fs.absolute_path(p, ec).empty(); }},
        {"mkdir", [&](std::error_code& ec) { return !fs.mkdir(p, ec); }},
        {"rmdir", [&](std::error_code& ec) { return !fs.rmdir(p, ec); }},
        {"rename", [&](std::error_code& ec) { return !fs.rename(p, p, ec); }},
        {"symlink", [&](std::error_code& ec) { return !fs.symlink(p, p, ec); }},
        {"set_executable", [&](std::error_code& ec) { return !fs.set_executable(p, true, ec); }},
        {"last_write_time", [&](std::error_code& ec) { return fs.last_write_time(p, ec).time_since_epoch().count() == 0; }},
        {"open_file", [&](std::error_code& ec) { return fs.open_file(p, "rb", ec).empty(); }},
        {"file_size(handle)", [&](std::error_code& ec) { return fs.file_size(handle, ec) == unknown_file_size; }},
        {"close_file", [&](std::error_code& ec) { return !fs.close_file(handle, ec); }},
        {"read_file", [&](std::error_code& ec) { return !fs.read_file(handle, out, 10, ec); }},
        {"write_file", [&](std::error_code& ec) { return !fs.write_file(handle, "x", 1, ec); }},
        {"remove_impl", [&](std::error_code& ec) { return !fs.remove_impl(p, ec); }},
        // The entry-relative ones name the entry by its path, through the primitives above.
        {"entry_status", [&](std::error_code& ec) { return fs.entry_status(nullptr, p, ec).type == file_type::unknown; }},
        {"open_entry_directory", [&](std::error_code& ec) { return fs.open_entry_directory(nullptr, p, ec) == nullptr; }},
        {"remove_entry (file)", [&](std::error_code& ec) { return !fs.remove_entry(nullptr, p, false, ec); }},
        {"remove_entry (folder)", [&](std::error_code& ec) { return !fs.remove_entry(nullptr, p, true, ec); }},
    };
    for (auto& [name, call] : calls) {
        // A fresh code for each call, so that one left by the previous entry cannot satisfy the
        // check below.
        std::error_code ec;
        // The return value and the code are checked apart, since a call could report the error and
        // still hand back something that looks like success. Both checks are non-fatal, so one bad
        // entry does not hide the ones after it.
        EXPECT_TRUE(call(ec)) << name << " returned a success value";
        EXPECT_EQ(ec, not_supported) << name;
    }
}

TEST(BaseFilesystem, CompoundOperationsFailAtTheirFirstPrimitive) {
    const bare_filesystem fs;
    std::error_code ec;
    EXPECT_FALSE(fs.recursive_mkdir(path::fromUnixyPath("/a/b"), ec));
    EXPECT_EQ(ec, not_supported);
    // Without this reset, the code left by the previous operation would let the next comparison
    // pass even if that operation set nothing. The same holds for each later clear.
    ec.clear();
    EXPECT_FALSE(fs.recursive_mkdir(path::fromUnixyPath("a/b"), ec));  // needs getcwd first
    EXPECT_EQ(ec, not_supported);
    ec.clear();
    EXPECT_FALSE(fs.copy_file(path::fromUnixyPath("/a"), path::fromUnixyPath("/b"), false, ec));
    EXPECT_EQ(ec, not_supported);
    ec.clear();
    EXPECT_FALSE(fs.remove(path::fromUnixyPath("/a"), ec));
    EXPECT_EQ(ec, not_supported);
    ec.clear();
    EXPECT_FALSE(fs.recursive_remove(path::fromUnixyPath("/a"), ec));
    EXPECT_EQ(ec, not_supported);
    ec.clear();
    // canonical returns a path, so its failure shows as an empty one instead of false.
    EXPECT_TRUE(fs.canonical(path::fromUnixyPath("/a"), ec).empty());
    EXPECT_EQ(ec, not_supported);
}

}  // namespace
}  // namespace kelmor::filesystem
