/*
 * Checks the cache that spares unchanged files from being hashed again, and the text file that
 * keeps it. A line there holds a path, a SHA-1 and a modification time. A cacher loads the lines
 * on construction, answers getHash from an entry whose time still matches the file, hashes
 * otherwise, and has written its file by the time it is destroyed; hence the inner blocks around
 * cachers whose output is examined. Cached answers are told from fresh ones by planting a made-up
 * digest, or by changing content and putting the old time back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/src/utils/RecordSink.h"
#include "common/src/vorpel/Sha1CacheFile.h"
#include "common/src/vorpel/Sha1Cacher.h"
#include "filesystem/posix_filesystem.h"
#include "inspection_tree.h"
#include "logging/Log.h"
#include "tests/fixtures/log_capture.h"
#include "util/SHA1.h"

namespace {

using kelmor::filesystem::file_time;
using kelmor::filesystem::path;
using vorpel::testing::toPath;
using vorpel::testing::writeFile;

const std::string bogus(40, 'f');  // a digest no file here has: seen only when read from the cache

TEST(Sha1CacheFile, LinesAreReadOnlyInTheirExactForm) {
    struct Case {
        std::string text;
        bool good;
    };
    const std::string sha1(40, 'a');
    // The separator /#// must be exact, but between SHA-1 and time two tabs serve as well as one
    // space. The time is a signed whole number that has to end the line, so a trailing space or
    // carriage return spoils it, and 99999999999999999999 does not fit in 64 bits.
    const std::vector<Case> cases = {
        {"///a/b /#// " + sha1 + " 1700000000123456", true},
        {"rel/x /#// " + sha1 + " -5", true},
        {"rel/x /#// " + sha1 + " +5", true},
        {"rel/x /#// " + sha1 + "\t\t42", true},
        {"rel/x /#// short 42", true},  // any whitespace-free text passes as the SHA-1
        {"rel/x /#// " + sha1 + " 42 ", false},
        {"rel/x /#// " + sha1 + " 42\r", false},
        {"rel/x /#// " + sha1 + " 42x", false},
        {"rel/x /#// " + sha1 + " 4.2", false},
        {"rel/x /#// " + sha1, false},
        {"rel/x /#// " + sha1 + " ", false},
        {"rel/x /#// " + sha1 + " 99999999999999999999", false},
        {"rel/x /#// " + sha1 + " +-5", false},
        {"rel/x /#/ " + sha1 + " 42", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sha1_cache::parseLine(c.text).has_value(), c.good) << c.text;

    // The path may hold spaces because it ends at the separator, not at the first blank. An
    // absolute path is written with three leading slashes.
    const auto line = sha1_cache::parseLine("///a/b c /#// " + sha1 + " 1700000000123456");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->file, path::fromUnixyPath("/a/b c"));
    EXPECT_EQ(line->sha1, sha1);
    EXPECT_EQ(line->modified.time_since_epoch().count(), 1700000000123456);
}

TEST(Sha1CacheFile, ALineIsWrittenAsItIsRead) {
    // A time before the epoch has a negative count, which must survive the trip through the text.
    const file_time time{std::chrono::microseconds(-12)};
    const std::string text = sha1_cache::formatLine(path::fromUnixyPath("/a/b"), bogus, time);
    EXPECT_EQ(text, "///a/b /#// " + bogus + " -12\n");
    // formatLine ends the line with a break, while parseLine takes a line without one, so the last
    // character is cut off.
    const auto back = sha1_cache::parseLine(std::string_view(text).substr(0, text.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->file, path::fromUnixyPath("/a/b"));
    EXPECT_EQ(back->modified, time);
}

class Sha1CacherTest : public ::testing::Test {
protected:
    path file(const std::string& name) const { return toPath(folder.path() / name); }
    file_time timeOf(const path& p) const {
        std::error_code ec;
        return fs.last_write_time(p, ec);
    }
    // Pairs a digest of the caller's choice with the file's real time, which makes a cacher accept
    // that digest as current.
    std::string cacheLine(const path& p, const std::string& sha1) const {
        return sha1_cache::formatLine(p, sha1, timeOf(p));
    }
    void writeCache(const std::string& text) const { writeFile(folder.path() / "cache", text); }
    std::string readCache() const {
        // Binary mode keeps the line ends as they were written. Without a cache file the result is
        // an empty string.
        std::ifstream in(folder.path() / "cache", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are initialised in the order of their declaration and cache is built from folder, so
    // folder has to stand before it.
    kelmor_test::TempFolder folder;
    kelmor::filesystem::posix_filesystem fs;
    const path cache = toPath(folder.path() / "cache");
};

TEST_F(Sha1CacherTest, AnUnchangedFileIsTakenFromTheCacheAndAChangedOneHashedAgain) {
    writeFile(folder.path() / "same", "one");
    writeFile(folder.path() / "newer", "two");
    const path same = file("same");
    const path newer = file("newer");
    // A later line for the same path replaces the earlier one.
    writeCache(cacheLine(same, std::string(40, '0')) + cacheLine(same, bogus) +
               sha1_cache::formatLine(newer, bogus, timeOf(newer) - std::chrono::seconds(1)));
    // The cache file must be complete by now, since it is read during construction. The entry for
    // newer carries a time one second before the file's, so its planted digest is passed over.
    Sha1Cacher cacher(fs, cache);
    EXPECT_EQ(cacher.getHash(same), bogus);
    EXPECT_EQ(cacher.getHash(newer), SHA1::from_string("two"));
}

TEST_F(Sha1CacherTest, ItsFileRoundTripsInEntryOrder) {
    writeFile(folder.path() / "b", "bee");
    writeFile(folder.path() / "sub" / "a", "ay");
    {
        Sha1Cacher cacher(fs, cache);
        // sub/a is hashed first and yet comes second in the file, so the order of the calls does
        // not show in it.
        cacher.getHash(file("sub/a"));
        cacher.getHash(file("b"));
    }
    // Entries go out in the order of their map: fewer names first, then from the last name.
    const path b = file("b");
    const path a = file("sub/a");
    EXPECT_EQ(readCache(), sha1_cache::formatLine(b, SHA1::from_string("bee"), timeOf(b)) +
                               sha1_cache::formatLine(a, SHA1::from_string("ay"), timeOf(a)));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cache_tmp"));

    // A new cacher believes the file: change the content behind its back, keeping the time.
    const auto time = std::filesystem::last_write_time(folder.path() / "b");
    writeFile(folder.path() / "b", "BEE");
    // Writing changed the time, so the old one is put back afterwards. BEE is as long as bee, so
    // the size does not give the change away either.
    std::filesystem::last_write_time(folder.path() / "b", time);
    Sha1Cacher again(fs, cache);
    EXPECT_EQ(again.getHash(b), SHA1::from_string("bee"));
}

// A line break inside a path would split its entry into two malformed lines, and a single
// malformed line costs the whole cache at the next load. Such a file is still hashed for the
// caller and only left out when saving.
TEST_F(Sha1CacherTest, AFileWhoseNameHoldsALineBreakStaysOutOfTheCacheFile) {
    writeFile(folder.path() / "a", "ay");
    writeFile(folder.path() / "line\nbreak", "two lines");
    const path a = file("a");
    const path broken = file("line\nbreak");
    {
        Sha1Cacher cacher(fs, cache);
        EXPECT_EQ(cacher.getHash(broken), SHA1::from_string("two lines"));
        cacher.getHash(a);
    }
    EXPECT_EQ(readCache(), cacheLine(a, SHA1::from_string("ay")));

    // The next load keeps what the file holds: a changed content behind an unchanged time
    // still gives the cached digest, and nothing is reported.
    const auto time = std::filesystem::last_write_time(folder.path() / "a");
    writeFile(folder.path() / "a", "AY");
    std::filesystem::last_write_time(folder.path() / "a", time);
    // Capturing starts before the cacher is made, because a complaint about the file would come
    // while it loads.
    kelmor_test::LogCapture log;
    Sha1Cacher again(fs, cache);
    EXPECT_EQ(again.getHash(a), SHA1::from_string("ay"));
    EXPECT_TRUE(log.lines().empty());
}

// Breadcrumbs and events recorded while it lives.
struct Records : sentry::RecordSink {
    // Both lists are changed under the mutex, and the test takes the same lock before it reads
    // them.
    void captureError(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(text);
    }
    void addBreadCrumb(sentry::details::SentryBreadCrumb&& crumb) override {
        std::lock_guard<std::mutex> lock(mutex);
        crumbs.push_back(std::move(crumb));
    }
    // Passes text through unchanged.
    std::string filter(const std::string& text) override { return text; }

    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<sentry::details::SentryBreadCrumb> crumbs;
};

TEST_F(Sha1CacherTest, AMalformedLineEmptiesTheWholeCache) {
    writeFile(folder.path() / "x", "ex");
    const path x = file("x");
    // The blank after the time makes this line malformed. It stands between two well-formed ones
    // to show that entries already read are lost as well.
    const std::string bad = x.toAbstractPath() + " /#// " + bogus + " 42 ";
    writeCache(cacheLine(x, bogus) + bad + "\n" + cacheLine(file("y"), bogus));
    kelmor_test::LogCapture log;
    const auto records = std::make_shared<Records>();
    const auto before = sentry::installRecordSink(records);
    Sha1Cacher cacher(fs, cache);
    // Loading is over once the constructor returns, so the earlier sink can go back at once and
    // later tests don't record here.
    sentry::installRecordSink(before);
    EXPECT_EQ(cacher.getHash(x), SHA1::from_string("ex"));  // the good line before it went too

    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Error reading cached SHA-1: " + bad), std::string::npos) << lines[0];
    std::lock_guard<std::mutex> recorded(records->mutex);
    ASSERT_EQ(records->crumbs.size(), 1u);
    EXPECT_EQ(records->crumbs[0].message.get(), lines[0]);
    EXPECT_EQ(records->crumbs[0].category.get(), "file");
    EXPECT_EQ(records->crumbs[0].level.get(), "error");
    ASSERT_EQ(records->events.size(), 1u);
    EXPECT_NE(records->events[0].find("] Failed to read sha1 line"), std::string::npos) << records->events[0];
}

TEST_F(Sha1CacherTest, AnUnreadableFileIsNeitherHashedNorRemembered) {
    Sha1Cacher cacher(fs);
    const path later = file("later");
    // The empty string stands for a file that could not be read. It must not be kept as an answer,
    // or the second call could return it for a file that now exists.
    EXPECT_EQ(cacher.getHash(later), "");
    writeFile(folder.path() / "later", "now");
    EXPECT_EQ(cacher.getHash(later), SHA1::from_string("now"));
}

TEST_F(Sha1CacherTest, ACacheThatCannotBeWrittenIsSkippedSilently) {
    writeFile(folder.path() / "x", "ex");
    const path unwritable = toPath(folder.path() / "no-such-folder" / "cache");
    {
        // The missing folder makes saving fail. The cacher must neither throw nor create the
        // folder on its way out of the block.
        Sha1Cacher cacher(fs, unwritable);
        cacher.getHash(file("x"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "no-such-folder"));
    // The in-memory form writes nothing at all.
    {
        Sha1Cacher cacher(fs);
        cacher.getHash(file("x"));
        cacher.saveNow();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cache"));
}

}  // namespace
