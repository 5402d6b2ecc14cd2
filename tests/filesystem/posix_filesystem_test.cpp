// The path-level primitives of the POSIX filesystem on a real tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include "cwd_guard.h"
#include "filesystem/posix_filesystem.h"
#include "temp_tree.h"
#include "unprivileged.h"

namespace kelmor::filesystem {
namespace {

using testing::temp_tree;

// Each entry is queried twice, once through its link and once as itself, so the table keeps two
// expected results per name. Only the two link rows differ between them.
TEST(PosixStatus, ReportsKindAndOwnerExecuteBit) {
    temp_tree tree;
    tree.make_file("file", "abc");
    tree.make_file("tool", "", 0744);
    tree.make_folder("dir");
    tree.make_link("dir_link", "dir");
    tree.make_link("dangling", "nowhere");
    tree.make_fifo("pipe");
    const posix_filesystem fs;

    struct status_case {
        std::string name;
        file_status followed, own;
    };
    // Permissions come down to the owner's execute bit: mode 0744 gives 1, the default file mode
    // 0644 gives 0 and the default folder mode 0755 gives 1. A dangling link is not_found when
    // followed but a symlink by itself. "file/inside" asks for an entry below a regular file,
    // which counts as not_found like a plain missing name.
    const std::vector<status_case> cases = {
        {"file", {file_type::regular, 0}, {file_type::regular, 0}},
        {"tool", {file_type::regular, 1}, {file_type::regular, 1}},
        {"dir", {file_type::directory, 1}, {file_type::directory, 1}},
        {"dir_link", {file_type::directory, 1}, {file_type::symlink, 1}},
        {"dangling", {file_type::not_found, perms_unknown}, {file_type::symlink, 1}},
        {"pipe", {file_type::fifo, 0}, {file_type::fifo, 0}},
        {"missing", {file_type::not_found, perms_unknown}, {file_type::not_found, perms_unknown}},
        {"file/inside", {file_type::not_found, perms_unknown}, {file_type::not_found, perms_unknown}},
    };
    for (const auto& c : cases) {
        // Starts with an error in place, so the check below fails if a successful status leaves
        // the old code standing. This holds for missing entries too: not_found is an answer here,
        // not an error.
        std::error_code ec = std::make_error_code(std::errc::io_error);
        const file_status followed = fs.status(tree.at(c.name), ec);
        EXPECT_FALSE(ec) << c.name;
        EXPECT_EQ(followed.type, c.followed.type) << c.name;
        EXPECT_EQ(followed.permissions, c.followed.permissions) << c.name;
        const file_status own = fs.symlink_status(tree.at(c.name), ec);
        EXPECT_FALSE(ec) << c.name;
        EXPECT_EQ(own.type, c.own.type) << c.name;
        EXPECT_EQ(own.permissions, c.own.permissions) << c.name;
        // exists agrees with the followed status, so "dangling" counts as absent although the link
        // itself is there.
        EXPECT_EQ(fs.exists(tree.at(c.name), ec), c.followed.type != file_type::not_found) << c.name;
        EXPECT_FALSE(ec) << c.name;
    }
    const posix_filesystem dev;
    std::error_code ec;
    EXPECT_EQ(dev.status(path::fromUnixyPath("/dev/null"), ec).type, file_type::character);
}

// Unlike status, file_size reports an error for a missing entry. A caller must look at both
// results, because unknown_file_size comes with an error for a missing path and without one for a
// folder.
TEST(PosixStatus, SizesOnlyRegularFiles) {
    temp_tree tree;
    tree.make_file("file", std::string(1234, 'x'));
    tree.make_folder("dir");
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_EQ(fs.file_size(tree.at("file"), ec), 1234u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.file_size(tree.at("dir"), ec), unknown_file_size);
    EXPECT_FALSE(ec);
    // The same path that status calls not_found without an error keeps its own code here,
    // not_a_directory, distinct from that of a missing name.
    EXPECT_EQ(fs.file_size(tree.at("file/inside"), ec), unknown_file_size);
    EXPECT_EQ(ec, std::errc::not_a_directory);
    EXPECT_EQ(fs.file_size(tree.at("missing"), ec), unknown_file_size);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(PosixStatus, PermissionRefusalsAsAnUnprivilegedUser) {
    temp_tree tree;
    tree.make_folder("locked", 0755);
    tree.make_file("locked/inner");
    tree.make_file("read_only", "", 0444);
    // Locked only after the inner file exists, since mode 0 would stop an ordinary user from
    // creating anything inside. The tree's destructor opens the folder again.
    ASSERT_EQ(::chmod(tree.text("locked").c_str(), 0), 0);

    // Root passes over permission bits, so these checks mean something only for an ordinary user.
    // The body reports through its returned text: the first broken expectation names itself and an
    // empty string means that they held.
    const std::string failure = testing::run_unprivileged([&]() -> std::string {
        const posix_filesystem fs;
        std::error_code ec;
        const file_status st = fs.status(tree.at("locked/inner"), ec);
        // A folder without search permission hides whether the entry exists, so the answer must be
        // unknown with permission_denied and not not_found.
        if (st.type != file_type::unknown || st.permissions != perms_unknown || ec != std::errc::permission_denied) {
            return "status behind a folder without search permission: " + ec.message();
        }
        // Lack of write permission is a plain false with ec clear. The missing file below is also
        // false, but there ec tells the caller that nothing could be judged.
        if (fs.is_writable(tree.at("read_only"), ec) || ec) return "read-only file counted writable: " + ec.message();
        if (fs.is_writable(tree.at("missing"), ec) || ec != std::errc::no_such_file_or_directory) {
            return "missing file: " + ec.message();
        }
        return {};
    });
    EXPECT_EQ(failure, "");
}

// The names are listed in order of precedence. The environment belongs to the whole process, so
// the case saves the four variables, clears them and puts them back at the end.
TEST(PosixTempDirectory, FirstSetVariableWinsElseTmp) {
    const char* names[] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // The text is copied before unsetenv, which may invalidate the pointer from getenv. The
        // optional keeps an unset variable apart from one set to an empty text, so each can be
        // restored as it was.
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    const posix_filesystem fs;
    std::error_code ec = std::make_error_code(std::errc::io_error);
    // With none of the four set the result is /tmp, and the error placed in ec beforehand must be
    // gone.
    EXPECT_EQ(fs.temp_directory_path(ec).toUnixyPath(), "/tmp");
    EXPECT_FALSE(ec);
    ::setenv("TEMPDIR", "/last", 1);
    ::setenv("TMP", "/var/x", 1);
    // TEMPDIR was set first, but the order of the names decides and not the order of setting, so
    // TMP wins.
    EXPECT_EQ(fs.temp_directory_path(ec).toUnixyPath(), "/var/x");
    ::setenv("TMPDIR", "", 1);
    // A variable that is set but empty still wins: TMPDIR hides the usable TMP and the result is
    // an empty path, not /tmp.
    EXPECT_TRUE(fs.temp_directory_path(ec).empty());

    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i]) {
            ::setenv(names[i], saved[i]->c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }
}

TEST(PosixLinks, ReadSymlinkReturnsTheStoredTextWhateverItsLength) {
    temp_tree tree;
    std::string long_target;
    while (long_target.size() < 3000) long_target += "segment/";
    // The text is 375 times the 8 characters of "segment/", exactly 3000 bytes, still within the
    // usual limit for a link's content.
    tree.make_link("long", long_target);
    tree.make_link("short", "../a b");
    tree.make_file("plain");
    const posix_filesystem fs;
    std::error_code ec;
    // Conversion to a path drops the trailing slash of the stored text, so it is added back before
    // comparing.
    EXPECT_EQ(fs.read_symlink(tree.at("long"), ec).toUnixyPath() + "/", long_target);
    EXPECT_FALSE(ec);
    // The target comes back as stored: the leading ".." is neither resolved nor joined to the
    // link's folder, and the space is kept.
    EXPECT_EQ(fs.read_symlink(tree.at("short"), ec), path::fromUnixyPath("../a b"));
    EXPECT_TRUE(fs.read_symlink(tree.at("plain"), ec).empty());
    // An entry that exists but is no link gives invalid_argument, which lets a caller tell it from
    // a missing one.
    EXPECT_EQ(ec, std::errc::invalid_argument);
    EXPECT_TRUE(fs.read_symlink(tree.at("missing"), ec).empty());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(PosixLinks, SymlinkTracesOnStandardErrorEvenWhenItFails) {
    temp_tree tree;
    tree.make_file("taken");
    const posix_filesystem fs;
    std::error_code ec;
    ::testing::internal::CaptureStderr();
    // The link's own place is the first argument and its target the second, while the trace prints
    // the target first.
    EXPECT_TRUE(fs.symlink(tree.at("made"), path::fromUnixyPath("some/target"), ec));
    EXPECT_FALSE(fs.symlink(tree.at("taken"), path::fromUnixyPath("/abs"), ec));
    const std::string trace = ::testing::internal::GetCapturedStderr();
    // ec still holds the code of the second call, made where a file already stands. That call must
    // leave its trace line as well.
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(trace, "Symlink some/target : " + tree.text("made") + "\nSymlink /abs : " + tree.text("taken") + "\n");
    EXPECT_EQ(fs.read_symlink(tree.at("made"), ec), path::fromUnixyPath("some/target"));
}

TEST(PosixFolders, MkdirAndRmdir) {
    temp_tree tree;
    tree.make_folder("existing");
    tree.make_file("file");
    tree.make_link("link_to_dir", "existing");
    tree.make_folder("full");
    tree.make_file("full/x");
    const posix_filesystem fs;
    // The mask belongs to the whole process, so the old one is kept and put back once the mkdir
    // checks are done.
    const mode_t mask = ::umask(027);

    std::error_code ec;
    EXPECT_TRUE(fs.mkdir(tree.at("new"), ec));
    // 0775 less the mask 027 leaves 0750: the group loses write and others lose read and execute.
    EXPECT_EQ(tree.mode_of("new"), 0750u);
    // A folder that is already there counts as success, so callers may repeat mkdir. A file or a
    // link under that name does not, even when the link leads to a folder.
    EXPECT_TRUE(fs.mkdir(tree.at("existing"), ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(fs.mkdir(tree.at("file"), ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_FALSE(fs.mkdir(tree.at("link_to_dir"), ec)) << "a link is in the way, not a folder";
    EXPECT_EQ(ec, std::errc::file_exists);
    ::umask(mask);

    EXPECT_TRUE(fs.rmdir(tree.at("new"), ec));
    EXPECT_FALSE(tree.present("new"));
    // rmdir is not forgiving in the same way: removing a folder that is already gone is an error.
    EXPECT_FALSE(fs.rmdir(tree.at("new"), ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs.rmdir(tree.at("full"), ec));
    EXPECT_EQ(ec, std::errc::directory_not_empty);
}

TEST(PosixFolders, ANewFolderGets0775LessTheCreationMask) {
    temp_tree tree;
    const posix_filesystem fs;
    struct mask_case {
        mode_t mask;
        unsigned expected;
    };
    // The mask 0 shows the requested mode itself, 0775, so write for others is not asked for even
    // when nothing is masked. With 077 only the owner's bits remain, 0700.
    for (const mask_case c : {mask_case{0, 0775}, mask_case{022, 0755}, mask_case{027, 0750}, mask_case{077, 0700}}) {
        // to_string writes the mask in decimal, so 022 gives "made_under_18". The names still
        // differ, so no case meets the folder of another.
        const std::string name = "made_under_" + std::to_string(c.mask);
        // The mask is in force for the one mkdir call only and is put back before the results are
        // checked.
        const mode_t previous = ::umask(c.mask);
        std::error_code ec;
        const bool made = fs.mkdir(tree.at(name), ec);
        ::umask(previous);
        EXPECT_TRUE(made) << name << ": " << ec.message();
        EXPECT_EQ(tree.mode_of(name), c.expected) << name;
    }
}

TEST(PosixFolders, OpenDirectoryOfAMissingFolderIsFinishedAtOnce) {
    temp_tree tree;
    const posix_filesystem fs;
    std::error_code ec;
    auto dir = fs.open_directory(tree.at("missing"), ec);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // A failed open still returns an object, so callers can go straight to a loop on finished()
    // without a null check. That loop then runs zero times.
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(dir->finished());
    // Cleared so that the code checked below can only come from advance, which refuses to run on a
    // listing that was not opened.
    ec.clear();
    std::string name = "kept?";
    EXPECT_FALSE(dir->advance(ec, name));
    EXPECT_EQ(ec, std::errc::invalid_argument);
}

TEST(PosixFolders, ListingSkipsDotEntriesAndEndsWithoutAnError) {
    temp_tree tree;
    tree.make_file("a");
    tree.make_folder("b");
    const posix_filesystem fs;
    std::error_code ec;
    auto dir = fs.open_directory(tree.root(), ec);
    ASSERT_FALSE(ec);
    std::vector<std::string> names;
    std::string name;
    while (!dir->finished()) {
        // A step counts only when advance returns true, because reaching the end is a false
        // without an error.
        if (dir->advance(ec, name)) names.push_back(name);
    }
    EXPECT_FALSE(ec);
    // The step that found no further entry emptied the name, so the last entry's name does not
    // linger in it.
    EXPECT_TRUE(name.empty());
    // The system gives folder entries in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

TEST(PosixFolders, CurrentFolderRoundTrip) {
    temp_tree tree;
    tree.make_folder("here");
    // Declared after the tree and so destroyed before it, while the folders still exist.
    testing::cwd_guard restore;
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_TRUE(fs.chdir(tree.at("here"), ec));
    const path cwd = fs.getcwd(ec);
    EXPECT_FALSE(ec);
    // Only the last component is compared, because the temporary folder may lie behind a link and
    // the system reports the current folder with links resolved.
    EXPECT_EQ(cwd.components.back(), "here");
    EXPECT_EQ(fs.absolute_path(path::fromUnixyPath("."), ec), cwd);
    EXPECT_FALSE(fs.chdir(tree.at("missing"), ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(PosixFiles, SetExecutableTouchesOnlyRegularFiles) {
    temp_tree tree;
    tree.make_file("f", "", 0644);
    tree.make_folder("d");
    tree.make_link("l", "f");
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_TRUE(fs.set_executable(tree.at("f"), true, ec));
    // Execute is granted to owner, group and others together, 0644 to 0755, and taking it away
    // brings back 0644.
    EXPECT_EQ(tree.mode_of("f"), 0755u);
    EXPECT_TRUE(fs.set_executable(tree.at("f"), false, ec));
    EXPECT_EQ(tree.mode_of("f"), 0644u);
    // The folder is refused although it is a directory with execute bits already, and the link
    // although it leads to a regular file.
    for (const char* other : {"d", "l"}) {
        EXPECT_FALSE(fs.set_executable(tree.at(other), true, ec)) << other;
        EXPECT_EQ(ec, std::errc::invalid_argument) << other;
    }
    EXPECT_EQ(tree.mode_of("f"), 0644u) << "the link was not followed";
}

TEST(PosixFiles, LastWriteTimeIsTheEntrysOwnToTheMicrosecond) {
    temp_tree tree;
    tree.make_file("f");
    tree.make_link("l", "f");
    // The first element is the access time, left alone by UTIME_OMIT. The second is the write
    // time, with more digits than a microsecond can hold.
    const timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.text("f").c_str(), times, 0), 0);
    const posix_filesystem fs;
    std::error_code ec;
    // The 123456789 nanoseconds are cut to 123456 microseconds. Rounding would give 123457 and
    // fail here.
    EXPECT_EQ(fs.last_write_time(tree.at("f"), ec).time_since_epoch().count(), 1500000000123456);
    EXPECT_FALSE(ec);
    // The link was made just now and keeps its own time, so seeing the old time would mean that
    // the link had been followed.
    EXPECT_NE(fs.last_write_time(tree.at("l"), ec).time_since_epoch().count(), 1500000000123456);
    // A failure gives the epoch, which is also a valid time, so only ec tells the two apart.
    EXPECT_EQ(fs.last_write_time(tree.at("missing"), ec).time_since_epoch().count(), 0);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(PosixFiles, RenameAndRemove) {
    temp_tree tree;
    tree.make_file("a", "content");
    tree.make_file("b", "replaced");
    const posix_filesystem fs;
    std::error_code ec;
    // An existing target is replaced without an error, as the content read back from "b" shows.
    EXPECT_TRUE(fs.rename(tree.at("a"), tree.at("b"), ec));
    EXPECT_EQ(tree.read("b"), "content");
    EXPECT_FALSE(fs.rename(tree.at("a"), tree.at("c"), ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs.remove_impl(tree.at("b"), ec));
    // The second removal fails, so a caller that does not mind a missing entry has to accept this
    // code itself.
    EXPECT_FALSE(fs.remove_impl(tree.at("b"), ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

// A path may hold a NUL byte, but a system call reads its text only up to there. "victim\0.tmp"
// would then act on "victim", so each call has to refuse with invalid_argument before it touches
// the tree.
TEST(PosixNulByte, EveryPrimitiveRefusesTextTheSystemWouldCut) {
    temp_tree tree;
    tree.make_file("victim", "intact");
    tree.make_folder("victim_dir");
    const posix_filesystem fs;
    // The lengths are given because a string built from the bare literal would itself stop at the
    // NUL: 6 + 1 + 4 = 11 bytes here and 10 + 1 + 1 = 12 for the folder.
    const path cut = tree.at(std::string("victim\0.tmp", 11));
    const path cut_dir = tree.at(std::string("victim_dir\0x", 12));
    const path fine = tree.at("fine");
    file_handle handle;
    // rename and symlink appear twice, with the bad text in either position, since checking one
    // argument does not cover the other. A new primitive that takes a path needs a row here.
    std::vector<std::pair<const char*, std::function<void(std::error_code&)>>> calls = {
        {"exists", [&](std::error_code& ec) { EXPECT_FALSE(fs.exists(cut, ec)); }},
        {"status", [&](std::error_code& ec) { EXPECT_EQ(fs.status(cut, ec).type, file_type::unknown); }},
        {"symlink_status", [&](std::error_code& ec) { EXPECT_EQ(fs.symlink_status(cut, ec).permissions, perms_unknown); }},
        {"file_size", [&](std::error_code& ec) { EXPECT_EQ(fs.file_size(cut, ec), unknown_file_size); }},
        {"read_symlink", [&](std::error_code& ec) { fs.read_symlink(cut, ec); }},
        {"is_writable", [&](std::error_code& ec) { EXPECT_FALSE(fs.is_writable(cut, ec)); }},
        {"open_directory", [&](std::error_code& ec) { EXPECT_TRUE(fs.open_directory(cut_dir, ec)->finished()); }},
        {"chdir", [&](std::error_code& ec) { EXPECT_FALSE(fs.chdir(cut_dir, ec)); }},
        {"absolute_path", [&](std::error_code& ec) { EXPECT_TRUE(fs.absolute_path(cut, ec).empty()); }},
        {"mkdir", [&](std::error_code& ec) { EXPECT_FALSE(fs.mkdir(tree.at(std::string("new\0x", 5)), ec)); }},
        {"rmdir", [&](std::error_code& ec) { EXPECT_FALSE(fs.rmdir(cut_dir, ec)); }},
        {"rename from", [&](std::error_code& ec) { EXPECT_FALSE(fs.rename(cut, fine, ec)); }},
        {"rename to", [&](std::error_code& ec) { EXPECT_FALSE(fs.rename(fine, cut, ec)); }},
        {"symlink link", [&](std::error_code& ec) { EXPECT_FALSE(fs.symlink(cut, fine, ec)); }},
        {"symlink target", [&](std::error_code& ec) { EXPECT_FALSE(fs.symlink(fine, cut, ec)); }},
        {"set_executable", [&](std::error_code& ec) { EXPECT_FALSE(fs.set_executable(cut, true, ec)); }},
        {"last_write_time", [&](std::error_code& ec) { fs.last_write_time(cut, ec); }},
        {"open_file", [&](std::error_code& ec) { handle = fs.open_file(cut, "wb", ec); }},
        {"remove_impl", [&](std::error_code& ec) { EXPECT_FALSE(fs.remove_impl(cut, ec)); }},
        {"copy_file", [&](std::error_code& ec) { EXPECT_FALSE(fs.copy_file(cut, fine, false, ec)); }},
    };
    ::testing::internal::CaptureStderr();  // the symlink trace
    // ec is fresh for each call, so a code left by the call before cannot pass for a refusal.
    for (auto& [name, call] : calls) {
        std::error_code ec;
        call(ec);
        EXPECT_EQ(ec, std::errc::invalid_argument) << name;
    }
    ::testing::internal::GetCapturedStderr();
    // Besides the codes, the tree must show that nothing ran on the shortened names. Opening
    // "victim" with "wb" would have emptied it, set_executable would have changed its 0644, and
    // copy_file would have made "fine".
    EXPECT_TRUE(handle.empty());
    EXPECT_EQ(tree.read("victim"), "intact");
    EXPECT_EQ(tree.mode_of("victim"), 0644u);
    EXPECT_TRUE(tree.present("victim_dir"));
    EXPECT_FALSE(tree.present("fine"));
    EXPECT_FALSE(tree.present("new"));
}

}  // namespace
}  // namespace kelmor::filesystem
