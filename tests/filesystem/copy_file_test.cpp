// Copying through a temporary file beside the destination.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "faulty_filesystem.h"
#include "temp_tree.h"

namespace kelmor::filesystem {
namespace {

using testing::faulty_filesystem;
using testing::temp_tree;

// The text repeats 'a' to 'w': index 22 gives 'w' and index 23 gives 'a' again. A period of 23
// shares no factor with a power of two, so losing or swapping blocks of such a size changes the
// text.
std::string big_text(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + i % 23);
    return out;
}

TEST(CopyFile, ReplacesTheDestinationThroughATemporaryBesideIt) {
    temp_tree tree;
    const std::string content = big_text(100000);  // several chunks
    tree.make_file("src", content);
    tree.make_file("dst", "old");
    faulty_filesystem fs;

    std::error_code ec;
    EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at("dst"), false, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(tree.read("dst"), content);
    EXPECT_FALSE(tree.present("dst.tmp"));
    // The whole log is compared, so this also shows that a successful copy makes no remove call.
    // The source is opened before the temporary is created, and the rename comes last. The "x" in
    // the mode asks for exclusive creation, which fails if the name is taken.
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"open_file " + tree.text("src") + " rb",
                                                   "open_file " + tree.text("dst.tmp") + " wbx",
                                                   "rename " + tree.text("dst.tmp") + " " + tree.text("dst")}));
}

TEST(CopyFile, EmptySourceGivesEmptyDestination) {
    temp_tree tree;
    tree.make_file("src");
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at("dst"), false, ec));
    EXPECT_EQ(tree.read("dst"), "");
}

TEST(CopyFile, SetsOrClearsTheExecuteBits) {
    temp_tree tree;
    tree.make_file("src", "#!/bin/sh\n", 0755);
    const posix_filesystem fs;
    // A fixed mask makes the expected modes exact: 0777 without 022 is 0755, and 0666 without 022
    // is 0644. The mask belongs to the whole process, so the old one is put back at the end.
    const mode_t mask = ::umask(022);
    std::error_code ec;
    EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at("exe"), true, ec));
    EXPECT_EQ(tree.mode_of("exe"), 0755u);
    // The source has mode 0755, yet this copy ends at 0644: the execute bits follow the argument
    // and not the source.
    EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at("plain"), false, ec));
    EXPECT_EQ(tree.mode_of("plain"), 0644u);
    ::umask(mask);
}

TEST(CopyFile, TheExecuteBitsAreInPlaceBeforeTheFileTakesItsName) {
    temp_tree tree;
    tree.make_file("src", "#!/bin/sh\n", 0644);
    const mode_t mask = ::umask(022);
    // The second round replaces the 0755 file left by the first, so its 0644 has to come from the
    // new temporary.
    for (const bool executable : {true, false}) {
        faulty_filesystem fs;
        // Stays empty if no rename happens or lstat fails, which the assertion below tells apart
        // from a wrong mode.
        std::optional<unsigned> mode_at_rename;
        // The hook runs before the real rename, when the content is still under the temporary
        // name, so a mode changed only after the rename would be caught here.
        fs.before_rename = [&](const path& from, const path&) {
            struct stat st {};
            // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
            if (::lstat(from.toUnixyPath().c_str(), &st) == 0) mode_at_rename = st.st_mode & 07777;
        };
        std::error_code ec;
        EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at("dst"), executable, ec)) << ec.message();
        ASSERT_TRUE(mode_at_rename.has_value()) << executable;
        EXPECT_EQ(*mode_at_rename, executable ? 0755u : 0644u) << executable;
    }
    ::umask(mask);
}

TEST(CopyFile, AFolderAsSourceFailsAtTheReadAndLeavesNothing) {
    temp_tree tree;
    tree.make_folder("dir");
    tree.make_file("dir/inside", "x");
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_FALSE(fs.copy_file(tree.at("dir"), tree.at("dst"), false, ec));
    // POSIX lets a folder be opened for reading, and it is the read that fails. The copy reports
    // this as io_error, not as is_a_directory.
    EXPECT_EQ(ec, std::errc::io_error) << ec.message();
    EXPECT_FALSE(tree.present("dst"));
    EXPECT_FALSE(tree.present("dst.tmp"));
}

TEST(CopyFile, FailedStepsLeaveTheDestinationAndNoTemporary) {
    struct fault_case {
        const char* what;
        // Numbers of the write and read call to fail, counted from 1. Zero disables the fault,
        // because the counters are incremented before they are compared.
        int write_at, read_at;
        // Empty means that the faulty call returns false and leaves ec clear; the copy must then
        // supply io_error itself.
        std::optional<std::errc> code;
        std::optional<std::errc> rename_code;
        std::errc expected;
    };
    const std::vector<fault_case> cases = {
        {"write error", 2, 0, std::errc::no_space_on_device, {}, std::errc::no_space_on_device},
        {"write false without a code", 1, 0, {}, {}, std::errc::io_error},
        {"read error", 0, 2, std::errc::io_error, {}, std::errc::io_error},
        {"read false without a code", 0, 1, {}, {}, std::errc::io_error},
        {"rename error", 0, 0, {}, std::errc::cross_device_link, std::errc::cross_device_link},
    };
    for (const auto& c : cases) {
        temp_tree tree;
        // Large enough for a second read and a second write, which the cases that fail at call 2
        // depend on.
        tree.make_file("src", big_text(100000));
        tree.make_file("dst", "old");
        // A new object per case, because its read and write counters are never reset.
        faulty_filesystem fs;
        fs.fail_write_at = c.write_at;
        fs.fail_read_at = c.read_at;
        fs.io_fault_code = c.code;
        fs.fail_rename = c.rename_code;

        std::error_code ec;
        EXPECT_FALSE(fs.copy_file(tree.at("src"), tree.at("dst"), false, ec)) << c.what;
        EXPECT_EQ(ec, c.expected) << c.what;
        EXPECT_EQ(tree.read("dst"), "old") << c.what;
        EXPECT_FALSE(tree.present("dst.tmp")) << c.what;
    }
}

TEST(CopyFile, MissingSourceOrFolderFailsWithoutLeftovers) {
    temp_tree tree;
    tree.make_file("src", "x");
    const posix_filesystem fs;
    std::error_code ec;
    EXPECT_FALSE(fs.copy_file(tree.at("missing"), tree.at("dst"), false, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(tree.present("dst.tmp"));
    ec.clear();
    // Here the source can be opened, but the temporary cannot be created because its folder does
    // not exist.
    EXPECT_FALSE(fs.copy_file(tree.at("src"), tree.at("no_folder/dst"), false, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(CopyFile, NeverWritesThroughAnEntryAlreadyAtTheTemporaryName) {
    temp_tree tree;
    tree.make_file("src", "new content");
    tree.make_file("victim", "must stay");
    tree.make_link("dst.tmp", tree.text("victim"));  // planted link
    tree.make_link("other.tmp", tree.text("nowhere"));  // dangling: would be created through
    tree.make_file("third.tmp", "left over");
    const posix_filesystem fs;

    // Each destination finds its first temporary name taken: by a link to a file, by a dangling
    // link and by a plain file. Exclusive creation refuses all three without following the links,
    // so the copy has to go on under another name.
    for (const char* destination : {"dst", "other", "third"}) {
        std::error_code ec;
        EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at(destination), false, ec)) << destination;
        EXPECT_FALSE(ec) << destination;
        EXPECT_EQ(tree.read(destination), "new content") << destination;
    }
    EXPECT_EQ(tree.read("victim"), "must stay");
    EXPECT_FALSE(tree.present("nowhere"));
    EXPECT_EQ(tree.read("third.tmp"), "left over");
}

// The last names of the temporaries a copy tried, from its call log.
std::vector<std::string> temporary_names(const std::vector<std::string>& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls) {
        // Keeps only the exclusive opens for writing. rfind with position 0 is a prefix test, and
        // the last comparison is a suffix test.
        if (call.rfind("open_file ", 0) != 0 || call.size() < 4 || call.compare(call.size() - 4, 4, " wbx") != 0) continue;
        // Cuts the 10 characters of "open_file " and the 4 of " wbx". For "open_file /t/dst.tmp
        // wbx", 24 characters long, 10 remain: "/t/dst.tmp".
        const std::string text = call.substr(10, call.size() - 14);
        names.push_back(path::fromUnixyPath(text).components.back());
    }
    return names;
}

// Checks only lead and continuation bytes. Overlong forms and surrogates pass, but a character cut
// in two is found, which is what the name test needs.
bool is_valid_utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length: 0xc3 >> 5 is 0x6, so two bytes. A
        // continuation byte such as 0xa9 matches no pattern and gives 0, which is rejected.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST(CopyFile, ADestinationNameAtTheLengthLimitGetsALegalTemporary) {
    std::vector<std::string> names;
    // With ".tmp" appended, 251 bytes make exactly 255, the usual limit for one name; from 252 on
    // the name has to be shortened.
    for (std::size_t length : {251u, 252u, 253u, 254u, 255u}) names.push_back(std::string(length, 'n'));
    // Two-byte characters, so that every cut falls at or inside one.
    for (std::size_t odd : {0u, 1u}) {
        // Starting from 0 bytes the loop stops at 254, and from 1 byte at 255. The two names thus
        // have their character boundaries at even and at odd offsets.
        std::string name(odd, 'a');
        while (name.size() + 2 <= 255) name += "\xc3\xa9";
        names.push_back(name);
    }
    for (const auto& name : names) {
        temp_tree tree;
        tree.make_file("src", "fresh");
        tree.make_file(name, "old");
        faulty_filesystem fs;
        std::error_code ec;
        EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at(name), false, ec)) << name.size() << ": " << ec.message();
        EXPECT_EQ(tree.read(name), "fresh") << name.size();

        // The first temporary taken: the copy falls back to the random names, which must fit as well.
        const std::vector<std::string> first = temporary_names(fs.calls);
        ASSERT_EQ(first.size(), 1u);
        // Occupying the name just used makes the next exclusive open fail, so the second copy must
        // reach its fallback name.
        tree.make_file(first.front(), "planted");
        fs.calls.clear();
        EXPECT_TRUE(fs.copy_file(tree.at("src"), tree.at(name), true, ec)) << name.size() << ": " << ec.message();
        EXPECT_EQ(tree.read(first.front()), "planted");
        const std::vector<std::string> tried = temporary_names(fs.calls);
        ASSERT_EQ(tried.size(), 2u);
        for (const auto& temporary : tried) {
            EXPECT_LE(temporary.size(), 255u) << temporary;
            EXPECT_TRUE(is_valid_utf8(temporary)) << temporary;
            EXPECT_NE(temporary, name);
            // The planted file is the only temporary allowed to remain.
            EXPECT_FALSE(tree.present(temporary) && temporary != first.front()) << "left over: " << temporary;
        }
    }
}

TEST(CopyFile, GivesUpAfterABoundedNumberOfTakenTemporaryNames) {
    temp_tree tree;
    tree.make_file("src", "x");
    tree.make_file("dst", "old");
    faulty_filesystem fs;
    // The injected code makes every temporary name look taken without anything being on disk.
    fs.fail_open_for_write = std::errc::file_exists;
    std::error_code ec;
    EXPECT_FALSE(fs.copy_file(tree.at("src"), tree.at("dst"), false, ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(tree.read("dst"), "old");
    std::vector<std::string> temporaries;
    for (const auto& call : fs.calls) {
        if (call.size() > 4 && call.compare(call.size() - 4, 4, " wbx") == 0) temporaries.push_back(call);
    }
    // One plain ".tmp" name and 15 with a suffix after "dst.tmp-".
    ASSERT_EQ(temporaries.size(), 16u);
    EXPECT_EQ(temporaries.front(), "open_file " + tree.text("dst.tmp") + " wbx");
    for (std::size_t i = 1; i < temporaries.size(); ++i) {
        EXPECT_EQ(temporaries[i].rfind("open_file " + tree.text("dst.tmp-"), 0), 0u) << temporaries[i];
        EXPECT_NE(temporaries[i], temporaries[i - 1]);
    }

    // Any other failure is not a clash: no further name is tried.
    fs.calls.clear();
    fs.fail_open_for_write = std::errc::permission_denied;
    EXPECT_FALSE(fs.copy_file(tree.at("src"), tree.at("dst"), false, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    // The open of the source and one attempt at a temporary; there is no retry and no rename.
    EXPECT_EQ(fs.calls.size(), 2u);
}

}  // namespace
}  // namespace kelmor::filesystem
