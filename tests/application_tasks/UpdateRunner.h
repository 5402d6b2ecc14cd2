// A component folder, a temporary folder and the loopback content backend, with the driver run
// against them and everything it reports recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "application/tasks/VorpelUpdate.h"
#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/vorpel/Manifests.h"
#include "filesystem/path.h"
#include "tests/application_tasks/UpdateTestSupport.h"
#include "tests/fixtures/temp_folder.h"

namespace update_test {

// Filled by runAt() while the driver runs. Without watchers, calls stays empty and the other
// fields are still recorded.
struct RunRecord {
    bool result = false;
    std::string out;                                   // standard output of the run
    std::vector<std::string> statuses;                 // in order
    std::vector<std::pair<std::string, double>> progress;  // the status shown at the time, value
    // With watchers: every call in order, "status <text>", "progress <value>", "counts <r>/<t>",
    // "transfers ended", "before output".
    std::vector<std::string> calls;
};

class UpdateTest : public ::testing::Test {
protected:
    // Runs once per test suite, before its first fixture object is built, so the process-wide
    // setup is done before any backend or queue member exists.
    static void SetUpTestSuite() {
        ASSERT_TRUE(kelmor::net::initialize());
        vorpel::init();
    }

    void SetUp() override { ASSERT_TRUE(backend.running()); }

    fs::path work() const { return folder.path(); }
    fs::path target() const { return work() / "installed"; }
    fs::path temporary() const { return work() / "tmp"; }
    fs::path staging() const { return temporary() / "VorpelStaging"; }

    // A function that returns a value can't use ASSERT, so a failed release marks the test as
    // failed and yields an empty entry, with which the test carries on.
    UpdateEntry release(const fs::path& tree, const std::string& version, std::vector<std::string> extra = {}) {
        const auto printed = backend.makeRelease(tree.string(), "launcher-core", version, extra);
        EXPECT_TRUE(printed.has_value());
        return printed ? entryFrom(*printed) : UpdateEntry{};
    }

    RunRecord run(const UpdateEntry& entry) { return runAt(entry, target(), staging()); }
    // The same with every watcher given.
    RunRecord runWatched(const UpdateEntry& entry) { return runAt(entry, target(), staging(), true); }

    // The callbacks hold references to locals of this function, so none of them may be called
    // after it returns.
    RunRecord runAt(const UpdateEntry& entry, const fs::path& into, const fs::path& stagingFolder,
                    bool watched = false) {
        RunRecord record;
        // Guards shown and the lists of the record, so that callbacks may arrive on several
        // threads.
        std::mutex mutex;
        std::string shown;
        const auto call = [&](std::string text) {
            std::lock_guard<std::mutex> lock(mutex);
            record.calls.push_back(std::move(text));
        };
        // The inner scope gives the mutex back before call() locks it again. It isn't recursive,
        // so calling with the lock held would hang or worse.
        const auto status = [&](const std::string& text) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                shown = text;
                record.statuses.push_back(text);
            }
            if (watched) call("status " + text);
        };
        // Each value is stored with the latest status, or with "" if none has come yet. In calls,
        // std::to_string gives six decimals, so 0.5 becomes "progress 0.500000".
        const auto progress = [&](double value) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                record.progress.emplace_back(shown, value);
            }
            if (watched) call("progress " + std::to_string(value));
        };
        update_watchers watchers;
        if (watched) {
            watchers.transferred = [&](std::int64_t received, std::int64_t total) {
                call("counts " + std::to_string(received) + "/" + std::to_string(total));
            };
            watchers.transfersEnded = [&] { call("transfers ended"); };
            watchers.beforeOutput = [&] { call("before output"); };
        }
        const auto folder = kelmor::filesystem::path::fromUnixyPath(into.string());
        const auto stagedIn = kelmor::filesystem::path::fromUnixyPath(stagingFolder.string());
        ::testing::internal::CaptureStdout();
        // The unwatched form leaves the last argument out, so the driver's default for it is
        // exercised too.
        record.result = watched ? vorpelUpdate(queue, entry, folder, stagedIn, progress, status, std::move(watchers))
                                : vorpelUpdate(queue, entry, folder, stagedIn, progress, status);
        record.out = ::testing::internal::GetCapturedStdout();
        return record;
    }

    // The request count of one served path.
    std::size_t requestsOf(const std::string& url) const {
        // Stepping back by one keeps the slash that ends the base address. With a base of 22
        // characters, the cut starts at index 21 and gives "/objects/x", the form in which the log
        // holds paths. The address must begin with that base.
        return countOf(requestedPaths(backend), url.substr(backend.baseUrl().size() - 1));
    }

    // Members are destroyed in reverse order, so the queue goes first, while the backend and the
    // folder still exist.
    kelmor_test::TempFolder folder;
    fixtures::ContentBackendProcess backend;
    kelmor::net::NetQueue queue;
};

inline const std::vector<std::string>& allStatuses() {
    static const std::vector<std::string> texts = {
        "Downloading manifest...", "Inspecting current version and preparing for update...",
        "Downloading update files...", "Updating...", "Cleaning up..."};
    return texts;
}

// The first n status texts of a run.
inline std::vector<std::string> firstStatuses(std::size_t n) {
    // n may be at most 5, the length of the list; a larger one would run past its end. For 2 the
    // result ends with the "Inspecting..." text.
    return std::vector<std::string>(allStatuses().begin(), allStatuses().begin() + static_cast<long>(n));
}

// Names below `root` that a placement left behind.
inline std::vector<std::string> temporaryLeftovers(const fs::path& root) {
    std::vector<std::string> found;
    if (!fs::exists(root)) return found;
    // Only the last part of each path is tested, so a file with a plain name inside a ".tmp-"
    // folder isn't listed, though the folder itself is.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path().string());
    return found;
}

}  // namespace update_test
