// Tree algorithms racing a thread that swaps a folder inside the tree for a link to a folder
// outside it, over and over: nothing outside may be removed or yielded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "filesystem/posix_filesystem.h"
#include "filesystem/recursive_directory_iterator.h"
#include "temp_tree.h"

namespace kelmor::filesystem {
namespace {

using testing::temp_tree;

constexpr int outside_files = 50;
constexpr int inside_files = 10;
// Enough rounds to lose the race often when links are followed, within a bounded time.
constexpr int rounds = 200;
constexpr auto time_limit = std::chrono::milliseconds(1500);

constexpr int swapped_folders = 8;

std::string sub(int i) { return "tree/sub-" + std::to_string(i); }
std::string parked(int i) { return "parking/sub-" + std::to_string(i); }

// Each "tree/sub-i" trades places with a link to "outside" kept in "parking" (outside the
// tree), in one step each time, so that the name is always there: a folder, then a link, and
// so on. The case starts once the swapping is under way.
class folder_swapper {
public:
    explicit folder_swapper(const temp_tree& t) {
        for (int i = 0; i < swapped_folders; ++i) pairs_.emplace_back(t.text(sub(i)), t.text(parked(i)));
        thread_ = std::thread([this] { run(); });
        while (swaps_.load() < 4 * swapped_folders) std::this_thread::yield();
    }
    ~folder_swapper() {
        stop_ = true;
        thread_.join();
    }
    folder_swapper(const folder_swapper&) = delete;
    folder_swapper& operator=(const folder_swapper&) = delete;

private:
    void run() {
        // A pair whose sides the algorithm under test removed just stops trading.
        while (!stop_) {
            for (const auto& [inside, outside] : pairs_) {
                ::renameat2(AT_FDCWD, inside.c_str(), AT_FDCWD, outside.c_str(), RENAME_EXCHANGE);
                ++swaps_;
            }
        }
    }

    std::vector<std::pair<std::string, std::string>> pairs_;
    std::atomic<int> swaps_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void make_round(const temp_tree& t) {
    std::error_code ignored;
    std::filesystem::remove_all(t.text("tree"), ignored);
    std::filesystem::remove_all(t.text("parking"), ignored);
    t.make_folder("parking");
    t.make_folder("tree");
    for (int i = 0; i < swapped_folders; ++i) {
        t.make_link(parked(i), t.text("outside"));
        t.make_folder(sub(i));
        for (int k = 0; k < inside_files; ++k) t.make_file(sub(i) + "/inner-" + std::to_string(k));
    }
}

int outside_missing(const temp_tree& t) {
    int missing = 0;
    for (int i = 0; i < outside_files; ++i) missing += t.present("outside/keep-" + std::to_string(i)) ? 0 : 1;
    return missing;
}

class TreeRace : public ::testing::Test {
protected:
    void SetUp() override {
        t.make_folder("outside");
        for (int i = 0; i < outside_files; ++i) t.make_file("outside/keep-" + std::to_string(i), "precious");
    }
    bool time_left() const { return std::chrono::steady_clock::now() - start < time_limit; }

    temp_tree t;
    const posix_filesystem fs;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TEST_F(TreeRace, RecursiveRemoveNeverRemovesAnythingOutsideItsTree) {
    for (int round = 0; round < rounds && time_left(); ++round) {
        make_round(t);
        {
            const folder_swapper swapper(t);
            std::error_code ec;
            fs.recursive_remove(t.at("tree"), ec);  // may fail: the tree changes under it
        }
        ASSERT_EQ(outside_missing(t), 0) << "in round " << round;
    }
}

TEST_F(TreeRace, TheWalkNeverYieldsAnEntryFromOutsideItsRoot) {
    int inside_seen = 0;  // the walk did go on below the swapped folders
    for (int round = 0; round < rounds && time_left(); ++round) {
        make_round(t);
        std::vector<std::string> strays;
        {
            const folder_swapper swapper(t);
            std::error_code ec;
            for (recursive_directory_iterator it(fs, t.at("tree"), ec); !it.at_end(); ++it) {
                if (ec) break;  // a folder that vanished or turned into a link is an error, not a stray
                const std::string& name = it->path.components.back();
                if (name.rfind("keep-", 0) == 0) strays.push_back(it->path.toUnixyPath());
                if (name.rfind("inner-", 0) == 0) ++inside_seen;
            }
        }
        ASSERT_TRUE(strays.empty()) << "in round " << round << ": " << strays.front();
    }
    EXPECT_GT(inside_seen, 0);
}

}  // namespace
}  // namespace kelmor::filesystem
