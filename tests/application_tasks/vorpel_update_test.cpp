// The component update driver end to end: release A installed, release B served by the loopback
// content backend, and the folder afterwards compared with B's tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "application/tasks/StagingGuard.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

class ComponentUpdate : public UpdateTest {
protected:
    // The two trees differ so that each kind of operation has a file that needs it: keep.txt needs
    // none, change.txt a new content, remove.txt a deletion, gone/ a removal from the innermost
    // folder outwards, and link a new target. A test that adds a file here must also adjust the
    // request count of the full update.
    void SetUp() override {
        UpdateTest::SetUp();
        const fs::path a = work() / "A";
        writeFile(a / "keep.txt", "the same in both\n");
        writeFile(a / "change.txt", "old text\n");
        writeFile(a / "remove.txt", "only in A\n");
        writeFile(a / "gone" / "inner.txt", "inside a folder that B drops\n");
        writeFile(a / "gone" / "deeper" / "x.txt", "deeper still\n");
        writeFile(a / "bin" / "tool", "#!/bin/sh\necho tool\n");
        writeFile(a / "big.txt", compressibleText(40000, "alpha"));
        fs::create_symlink("keep.txt", a / "link");

        const fs::path b = work() / "B";
        writeFile(b / "keep.txt", "the same in both\n");
        writeFile(b / "change.txt", "new text, longer than before\n");
        writeFile(b / "added.txt", "added in B\n");
        // The third argument makes the file executable, so big.txt has to arrive both decompressed
        // and with its executable bit.
        writeFile(b / "big.txt", compressibleText(60000, "beta"), true);
        writeFile(b / "empty.txt", "");
        // Two names with one content: one download has to serve both copies.
        writeFile(b / "dup1.txt", "duplicate contents\n");
        writeFile(b / "copies" / "dup2.txt", "duplicate contents\n");
        writeFile(b / "with blank.txt", "a blank in the name\n");
        // Same bytes as in A, and only the executable bit is new. This must lead to a permission
        // change without a download.
        writeFile(b / "bin" / "tool", "#!/bin/sh\necho tool\n", true);
        writeFile(b / "newdir" / "nested" / "file.txt", "nested\n");
        fs::create_symlink("change.txt", b / "link");

        entryA = release(a, "1.0");
        entryB = release(b, "2.0");
        // The expected trees are read from the source folders and not from an installed copy, so a
        // mistake in installing cannot slip into the expectation.
        treeA = describeTree(a);
        treeB = describeTree(b);
    }

    // Installs A, then forgets the requests that took.
    void installA() {
        const RunRecord first = run(entryA);
        ASSERT_TRUE(first.result);
        // The start must be exactly release A, or the later comparisons would measure the change
        // from a wrong state.
        ASSERT_EQ(describeTree(target()), treeA);
        ASSERT_TRUE(backend.reset());
    }

    ServedRelease servedB() const { return ServedRelease(backend, entryB); }

    // The form is "raw" or "lzma", the two keys under "downloads". big.txt is the file that the
    // tests look up under both.
    std::string downloadUrl(const std::string& file, const std::string& form) const {
        return servedB().document["files"][file]["downloads"][form]["url"].asString();
    }
    // Cuts off the base URL but keeps its closing slash, which gives the form in which setFault()
    // takes a path and requestedPaths() lists it.
    std::string downloadPath(const std::string& file, const std::string& form) const {
        return downloadUrl(file, form).substr(backend.baseUrl().size() - 1);
    }

    UpdateEntry entryA, entryB;
    std::map<std::string, std::string> treeA, treeB;
};

TEST_F(ComponentUpdate, BringsTheFolderToTheReleaseAndASecondRunFetchesOnlyTheManifest) {
    installA();
    // Neither tree holds this file, so the tree comparison after the run also proves that the
    // update removed it.
    writeFile(target() / ".version", "1.0");
    RecordCapture records;
    const RunRecord second = run(entryB);
    ASSERT_TRUE(second.result);
    EXPECT_EQ(describeTree(target()), treeB);  // contents, executable bits, links; ".version" gone
    EXPECT_EQ(second.out, "OK\n");
    EXPECT_EQ(second.statuses, allStatuses());
    EXPECT_FALSE(fs::exists(staging()));
    // The lock file lies beside the staging folder, not in it, and so outlives the folder's
    // removal.
    EXPECT_TRUE(fs::exists(temporary() / "VorpelStaging.lock"));

    // Each distinct content once; the duplicate and the unchanged files are not fetched.
    const std::vector<std::string> paths = requestedPaths(backend);
    // One manifest and seven contents: change.txt, added.txt, big.txt, empty.txt, the shared text
    // of dup1.txt and dup2.txt, "with blank.txt" and newdir/nested/file.txt. keep.txt and bin/tool
    // have their bytes already.
    EXPECT_EQ(paths.size(), 1u + 7u) << ::testing::PrintToString(paths);
    EXPECT_EQ(requestsOf(downloadUrl("big.txt", "lzma")), 1u);
    EXPECT_EQ(requestsOf(downloadUrl("big.txt", "raw")), 0u);

    const std::string t = target().string();
    // One sample of each kind of operation. Staged files are named by the SHA-1 of the decoded
    // content, even when the lzma form was downloaded, which is why the Decompress line is built
    // from the raw entry's hash.
    for (const std::string& line :
         {"Decompress(" + staging().string() + "/" + servedB().document["files"]["big.txt"]["downloads"]["raw"]["sha1"].asString() +
              ", " + t + "/big.txt, executable)",
          "SetPermissions(" + t + "/bin/tool, executable)", "Mklink(" + t + "/link, change.txt)",
          "DeleteFile(" + t + "/remove.txt)", "Rmdir(" + t + "/gone/deeper)", "Mkdir(" + t + "/newdir/nested)",
          "CopyFile(" + staging().string() + "/" + SHA1::from_string("a blank in the name\n") + ", " + t +
              "/with blank.txt)"})
        EXPECT_EQ(records.linesWith("] " + line).size(), 1u) << line;
    // The driver's own breadcrumbs are its two paths; the status texts go to the window alone.
    const std::vector<std::string> updateCrumbs = records.crumbsWith(" update: ");
    ASSERT_EQ(updateCrumbs.size(), 2u) << ::testing::PrintToString(updateCrumbs);
    EXPECT_NE(updateCrumbs[0].find("] Target path: "), std::string::npos) << updateCrumbs[0];
    EXPECT_NE(updateCrumbs[1].find("] Staging path: "), std::string::npos) << updateCrumbs[1];
    for (const std::string& text : allStatuses()) EXPECT_TRUE(records.linesWith("] " + text).empty()) << text;
    EXPECT_TRUE(records.events().empty()) << ::testing::PrintToString(records.events());

    // Starts a new count for a run over a folder that is already at release B. Such a run still
    // shows every status and prints OK, but asks for nothing beyond the manifest.
    ASSERT_TRUE(backend.reset());
    const RunRecord third = run(entryB);
    EXPECT_TRUE(third.result);
    EXPECT_EQ(third.statuses, allStatuses());
    EXPECT_EQ(third.out, "OK\n");
    EXPECT_EQ(requestedPaths(backend), std::vector<std::string>{entryB.url.substr(backend.baseUrl().size() - 1)});
    EXPECT_EQ(describeTree(target()), treeB);
}

// Each status owns a part of the scale: the first 0 to 5, the third 5 to 85, the fourth 85 up to
// but not including 100. The second and the last have no percentage and report -1.
TEST_F(ComponentUpdate, ProgressStaysWithinTheRangeOfEachStep) {
    installA();
    const RunRecord record = run(entryB);
    ASSERT_TRUE(record.result);
    const auto& s = allStatuses();
    std::size_t indeterminate = 0;
    bool sawDownload = false;
    for (const auto& [shown, value] : record.progress) {
        // Must be tested before the ranges, because -1 lies outside all of them.
        if (value == -1.0) {
            ++indeterminate;
            EXPECT_TRUE(shown == s[1] || shown == s[4]) << shown;
        } else if (shown == s[0]) {
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 5.0);
        } else if (shown == s[2]) {
            sawDownload = true;
            EXPECT_GE(value, 5.0);
            EXPECT_LE(value, 85.0);
        } else {
            // Whatever is left must belong to the fourth status, so a value shown under an
            // unexpected text fails here.
            EXPECT_EQ(shown, s[3]);
            EXPECT_GE(value, 85.0);
            EXPECT_LT(value, 100.0);
        }
    }
    EXPECT_EQ(indeterminate, 2u);
    EXPECT_TRUE(sawDownload);
    ASSERT_FALSE(record.progress.empty());
    // The run ends on the indeterminate value of the last step, so a window never gets a final 100
    // from here.
    EXPECT_EQ(record.progress.back(), std::make_pair(s[4], -1.0));
}

TEST_F(ComponentUpdate, WatchersSeeTheByteCountsBehindEachDownloadPercentageAndTheMomentBeforeOk) {
    installA();
    const RunRecord record = runWatched(entryB);
    ASSERT_TRUE(record.result);
    EXPECT_EQ(record.out, "OK\n");
    EXPECT_EQ(record.statuses, allStatuses());
    const std::vector<std::string>& calls = record.calls;
    // Gives the index of the first match, or calls.size() when the call never came. That is larger
    // than any real index, so a missing call breaks the order checks below.
    const auto at = [&calls](const std::string& call) {
        return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    };
    const std::size_t downloading = at("status Downloading update files...");
    const std::size_t ended = at("transfers ended");
    const std::size_t updating = at("status Updating...");
    const std::size_t before = at("before output");
    // at() finds only the first match, so a repeated call would go unnoticed without these counts.
    EXPECT_EQ(countOf(calls, "transfers ended"), 1u);
    EXPECT_EQ(countOf(calls, "before output"), 1u);
    EXPECT_LT(downloading, ended);
    EXPECT_LT(ended, updating);
    EXPECT_LT(updating, before);
    EXPECT_EQ(before + 1, at("status Cleaning up..."));  // right after the last operation

    std::size_t counted = 0;
    // Both start at -1, a value that no count can have.
    long long received = -1;
    long long total = -1;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Looks for the prefix at position 0 only and skips the status and progress calls in
        // between.
        if (calls[i].rfind("counts ", 0) != 0) continue;
        ++counted;
        EXPECT_GT(i, downloading);
        EXPECT_LT(i, ended);
        // For "counts 300/1200", substr(7) is "300/1200" and stoll stops at the slash, giving 300.
        // The next line starts after the slash and gives 1200.
        received = std::stoll(calls[i].substr(7));
        total = std::stoll(calls[i].substr(calls[i].find('/') + 1));
        EXPECT_LE(0, received);
        EXPECT_LE(received, total);
        // The counts come with the percentage they give.
        ASSERT_LT(i + 1, calls.size());
        // With 300 of 1200 bytes this is 5 + 80 * 0.25 = 25, compared as the text "progress
        // 25.000000". The bytes thus fill exactly the 5 to 85 part of the scale.
        EXPECT_EQ(calls[i + 1], "progress " + std::to_string(5.0 + 80.0 * static_cast<double>(received) /
                                                                          static_cast<double>(total)));
    }
    // Without this, a run that reported no counts would pass the next check with -1 on both sides.
    EXPECT_GT(counted, 0u);
    EXPECT_EQ(received, total);  // every byte of every download, at the end
}

// One row of the table: which download of release B is disturbed, in which way and how often, and
// whether the update should still get through.
struct DownloadFault {
    const char* name;
    const char* file;
    const char* form;
    const char* mode;
    int count;  // 0: every request
    bool succeeds;
};

class DownloadFaults : public ComponentUpdate, public ::testing::WithParamInterface<DownloadFault> {};

// A download gets one try and three repeats. Rows with a count below four must recover and end at
// release B; rows that disturb every request must leave release A in place.
TEST_P(DownloadFaults, FailOnlyAfterFourTransfersAndThenChangeNothing) {
    const DownloadFault& fault = GetParam();
    installA();
    writeFile(target() / ".version", "1.0");
    // A JSON member for the fault's settings, for example "count": 1. It stays empty for 0, and
    // the fault then holds for every request.
    const std::string extra = fault.count > 0 ? "\"count\": " + std::to_string(fault.count) : "";
    ASSERT_TRUE(backend.setFault(downloadPath(fault.file, fault.form), fault.mode, extra));
    RecordCapture records;
    const RunRecord record = runWatched(entryB);
    const std::string url = downloadUrl(fault.file, fault.form);
    // The name under which the content would be staged. It is the raw hash for the lzma rows too.
    const std::string content = servedB().document["files"][fault.file]["downloads"]["raw"]["sha1"].asString();

    EXPECT_EQ(record.result, fault.succeeds);
    // The download phase ends either way; "OK" only follows a success.
    EXPECT_EQ(countOf(record.calls, "transfers ended"), 1u);
    EXPECT_EQ(countOf(record.calls, "before output"), fault.succeeds ? 1u : 0u);
    if (fault.succeeds) {
        // The disturbed requests and then the good one: a count of 1 gives two requests.
        EXPECT_EQ(requestsOf(url), static_cast<std::size_t>(fault.count) + 1);
        auto expected = treeB;
        EXPECT_EQ(describeTree(target()), expected);
        EXPECT_EQ(record.out, "OK\n");
        return;
    }
    EXPECT_EQ(requestsOf(url), 4u);
    // The run stops within the third status, the download, so neither the update nor the clean-up
    // step is shown.
    EXPECT_EQ(record.statuses, firstStatuses(3));
    EXPECT_EQ(record.out, "");
    EXPECT_EQ(records.crumbsWith("error update: ").size(), 1u) << ::testing::PrintToString(records.crumbs());
    EXPECT_EQ(records.crumbsWith("] Download of " + url + " failed.").size(), 1u);
    ASSERT_EQ(records.events().size(), 1u);
    EXPECT_NE(records.events()[0].find("] Some downloads failed, update will not proceed."), std::string::npos);
    auto unchanged = treeA;
    // treeA comes from the source folder and has no ".version". Its description is taken from the
    // target itself to make the trees comparable, and the content is checked separately below.
    unchanged[".version"] = describeTree(target())[".version"];
    EXPECT_EQ(describeTree(target()), unchanged);  // no operation ran, the version file stays
    EXPECT_EQ(readFile(target() / ".version"), "1.0");
    EXPECT_FALSE(fs::exists(staging() / content));  // no partial file
    EXPECT_TRUE(fs::exists(staging() / SHA1::from_string("added in B\n")));  // the others stay
}

// The name of each row becomes the end of its test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFaults,
    ::testing::Values(DownloadFault{"NotFound", "change.txt", "raw", "404", 0, false},
                      DownloadFault{"CorruptEveryTime", "change.txt", "raw", "corrupt", 0, false},
                      DownloadFault{"CorruptOnce", "change.txt", "raw", "corrupt", 1, true},
                      DownloadFault{"DroppedEveryTime", "big.txt", "lzma", "drop", 0, false},
                      DownloadFault{"DroppedOnce", "big.txt", "lzma", "drop", 1, true},
                      DownloadFault{"LzmaNotFound", "big.txt", "lzma", "404", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComponentUpdate, AManifestWithAnotherSha1IsFetchedFourTimesAndRefused) {
    installA();
    UpdateEntry wrong = entryB;
    // The URL stays right and only the expected hash is wrong, so each fetch succeeds and each
    // check fails.
    wrong.sha1 = SHA1::from_string("something else");
    RecordCapture records;
    const RunRecord record = run(wrong);
    EXPECT_FALSE(record.result);
    // The same path four times and nothing else: no file is fetched on the word of a manifest that
    // did not match.
    EXPECT_EQ(requestedPaths(backend), std::vector<std::string>(4, entryB.url.substr(backend.baseUrl().size() - 1)));
    EXPECT_EQ(records.crumbsWith("error update: ").size(), 1u);
    EXPECT_EQ(records.crumbsWith("] Could not get manifest from vorpel backend.").size(), 1u);
    EXPECT_EQ(record.statuses, firstStatuses(1));
    EXPECT_EQ(describeTree(target()), treeA);
}

TEST_F(ComponentUpdate, ABadLzmaStreamFailsItsStepAndNoLaterStepRuns) {
    installA();
    writeFile(target() / ".version", "1.0");
    ServedRelease edited = servedB();
    // A reference into the document, so the assignment further down changes the manifest that is
    // published.
    Json::Value& big = edited.document["files"]["big.txt"]["downloads"]["lzma"];
    // Here the slash is cut off as well. A path with a leading slash would replace the root in
    // operator/ instead of being added to it.
    std::string stream = readFile(fs::path(backend.root()) / big["url"].asString().substr(backend.baseUrl().size()));
    stream.resize(stream.size() - 20);  // no end mark: the stream is cut short
    // The shortened stream becomes an object in its own right, so its download is accepted and the
    // fault shows only when it is decoded, in the fourth status.
    big = edited.addObject(stream);
    const UpdateEntry entry = edited.publish("bad-lzma");

    RecordCapture records;
    const RunRecord record = run(entry);
    EXPECT_FALSE(record.result);
    EXPECT_EQ(record.out, "");
    EXPECT_EQ(record.statuses, firstStatuses(4));
    // The wording of this error differs between platforms, so it is taken from the same library
    // that the run uses.
    const std::string message = std::make_error_code(std::errc::no_message_available).message();
    EXPECT_EQ(records.crumbsWith("] Update failed for: big.txt, Error: " + message).size(), 1u)
        << ::testing::PrintToString(records.crumbs());
    // big.txt and the link are replaced, never removed first: both still hold release A's.
    EXPECT_EQ(describeTree(target())["big.txt"], treeA["big.txt"]);
    EXPECT_TRUE(temporaryLeftovers(target()).empty());
    EXPECT_FALSE(fs::exists(target() / ".version"));  // removed before the first operation
    EXPECT_FALSE(fs::exists(target() / "remove.txt"));  // earlier steps stay applied
    EXPECT_TRUE(fs::is_directory(target() / "newdir" / "nested"));
    EXPECT_EQ(fs::read_symlink(target() / "link"), "keep.txt");  // later ones never ran
    // Release A's tool is not executable. The check holds while the bit is not set, which shows
    // that the permission step, due after the failed one, did not run.
    EXPECT_FALSE(fs::exists(target() / "bin" / "tool") && (fs::status(target() / "bin" / "tool").permissions() &
                                                            fs::perms::owner_exec) != fs::perms::none);
}

// One entry to put into a manifest: its name in the release and its JSON. Rows with "downloads"
// get a real object filled in by the test.
struct HostileEdit {
    const char* name;
    const char* entry;
    const char* json;
};

class HostileManifests : public ComponentUpdate, public ::testing::WithParamInterface<HostileEdit> {};

TEST_P(HostileManifests, ChangeNothingOutsideOrInsideTheComponent) {
    installA();
    writeFile(work() / "outside.txt", "sentinel\n");
    // The edit starts from the release that is installed, so the added entry is the only
    // difference and any change in the folder must come from it.
    ServedRelease edited(backend, entryA);
    Json::Value value;
    std::istringstream(GetParam().json) >> value;
    const Json::Value raw = edited.addObject("hostile\n");
    // With a real download in place, nothing but its name can be the reason to refuse a file
    // entry. Link entries have no downloads and stay as written.
    if (value.isMember("downloads")) value["downloads"]["raw"] = raw;
    edited.document["files"][GetParam().entry] = value;
    const UpdateEntry entry = edited.publish(GetParam().name);

    RecordCapture records;
    const RunRecord record = run(entry);
    EXPECT_FALSE(record.result);
    EXPECT_EQ(records.crumbsWith("] Specified file is not a valid manifest").size(), 1u);
    EXPECT_EQ(readFile(work() / "outside.txt"), "sentinel\n");
    EXPECT_EQ(describeTree(target()), treeA);
    // The one request is the manifest. The refusal comes while it is read, before the added object
    // is asked for.
    EXPECT_EQ(requestedPaths(backend).size(), 1u);
}

// The rows leave the component by a name that climbs up, by a rooted name, by a link that does
// either, and by a file placed below "link", which release A has as a link to keep.txt.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileManifests,
    ::testing::Values(
        HostileEdit{"ParentName", "../outside.txt", R"({"type": "file", "downloads": {}})"},
        HostileEdit{"RootedName", "/tmp/evil.txt", R"({"type": "file", "downloads": {}})"},
        HostileEdit{"LinkUpwards", "escape", R"({"type": "link", "target": "../outside.txt"})"},
        HostileEdit{"RootedLink", "escape", R"({"type": "link", "target": "/etc/passwd"})"},
        HostileEdit{"FileThroughLink", "link/inner.txt", R"({"type": "file", "downloads": {}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signed 64-bit number ends near 9.22e18. One size of 6e18 is below that, but the sum of 12e18
// is above it. The sum would still fit an unsigned number, so the signed limit is what counts.
TEST_F(ComponentUpdate, SizesThatDoNotFitASigned64BitSumMakeTheReleaseInvalid) {
    installA();
    ServedRelease edited(backend, entryA);
    for (const char* name : {"huge1", "huge2"}) {
        Json::Value file;
        file["type"] = "file";
        Json::Value raw = edited.addObject(name);
        raw["size"] = Json::UInt64(6000000000000000000ull);  // each fits, the two together do not
        file["downloads"]["raw"] = raw;
        edited.document["files"][name] = file;
    }
    RecordCapture records;
    const RunRecord record = run(edited.publish("huge"));
    EXPECT_FALSE(record.result);
    EXPECT_EQ(records.crumbsWith("] Specified file is not a valid manifest").size(), 1u);
    EXPECT_EQ(describeTree(target()), treeA);
}

TEST_F(ComponentUpdate, ASecondRunWaitsForTheLockAndThenFindsTheWorkDone) {
    installA();
    // Kept outside the block below because it must hold the lock until the reset() further down.
    std::optional<update_lock> held;
    {
        bool waited = false;
        std::error_code ec;
        held = update_lock::acquire(kelmor::filesystem::path::fromUnixyPath(temporary().string() + "/VorpelStaging.lock"),
                                    waited, ec);
        ASSERT_TRUE(held) << ec.message();
    }
    // Atomic, because this thread reads it while the first one may be writing it. The plain
    // results are read only after both joins.
    std::atomic<bool> finished{false};
    bool results[2] = {false, false};
    // The second run gets a queue of its own, so the lock file is what the two runs have in common
    // to wait on.
    kelmor::net::NetQueue other;
    const auto runOn = [&](kelmor::net::NetQueue& q, bool& result) {
        result = vorpelUpdate(q, entryB, kelmor::filesystem::path::fromUnixyPath(target().string()),
                              kelmor::filesystem::path::fromUnixyPath(staging().string()), nullptr, nullptr);
    };
    ::testing::internal::CaptureStdout();
    std::thread first([&] { runOn(queue, results[0]); finished = true; });
    std::thread second([&] { runOn(other, results[1]); });
    // Gives both threads time to reach the lock. A slow machine cannot make the next checks fail,
    // since neither run may pass while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(finished.load());
    EXPECT_TRUE(requestedPaths(backend).empty());  // nothing fetched while the lock is held
    // Must come before the joins, or both threads would wait for the lock forever.
    held.reset();
    first.join();
    second.join();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(describeTree(target()), treeB);
    // Two runs, but one fetch of this file: whichever run came second found it in place. The
    // manifest is fetched by both, hence the 2 below.
    EXPECT_EQ(requestsOf(downloadUrl("change.txt", "raw")), 1u);  // the later run had nothing to fetch
    EXPECT_EQ(requestsOf(entryB.url), 2u);
}

}  // namespace
}  // namespace update_test
