// A log system on its own: kept lines, replay, handler swaps, failing handlers, threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "logging/LogSystem.h"

namespace {

using logging::LogHandle;

// Collects lines in a shared vector that each handler made from it co-owns, so the lines can be
// read after the handler is gone, and the use count tells whether a handler still exists.
struct Recorder {
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    logging::LineHandler handler() const {
        return [lines = lines](std::string_view line) { lines->emplace_back(line); };
    }
};

TEST(LogSystem, KeepsLinesUntilAHandlerComesThenReplaysThemInOrder) {
    LogHandle handle;
    handle->output("one");
    handle->output("two");
    handle->output("three");

    Recorder recorder;
    // The three kept lines are replayed during this call, ahead of anything output later.
    handle->setHandler(recorder.handler());
    handle->output("four");
    EXPECT_EQ(*recorder.lines, (std::vector<std::string>{"one", "two", "three", "four"}));

    // The kept lines went to the first handler only.
    Recorder second;
    // Kept lines are handed over once. This recorder must see "five" alone, and the first stays at
    // four lines.
    handle->setHandler(second.handler());
    handle->output("five");
    EXPECT_EQ(*second.lines, std::vector<std::string>{"five"});
    EXPECT_EQ(recorder.lines->size(), 4u);
}

TEST(LogSystem, SwappingDestroysThePreviousHandler) {
    LogHandle handle;
    Recorder recorder;
    handle->setHandler(recorder.handler());
    // One share belongs to the recorder and one to the installed handler.
    EXPECT_EQ(recorder.lines.use_count(), 2);
    handle->setHandler(Recorder().handler());
    // Back to one share: the old handler was destroyed during the swap and not held until the
    // system ends.
    EXPECT_EQ(recorder.lines.use_count(), 1);
}

TEST(LogSystem, AnEmptyHandlerKeepsLinesForTheNextOne) {
    LogHandle handle;
    handle->setHandler(logging::LineHandler());
    // An empty std::function throws when called, so the system has to keep the line instead of
    // calling it.
    EXPECT_NO_THROW(handle->output("while empty"));

    Recorder recorder;
    handle->setHandler(recorder.handler());
    EXPECT_EQ(*recorder.lines, std::vector<std::string>{"while empty"});
}

TEST(LogSystem, AThrowingHandlerLosesOnlyItsLine) {
    LogHandle handle;
    handle->output("kept 1");
    handle->output("kept 2");
    auto seen = std::make_shared<std::vector<std::string>>();
    auto throwing = [seen](std::string_view line) {
        if (line == "kept 1" || line == "later bad") throw std::runtime_error("disk full");
        seen->emplace_back(line);
    };
    // The replay meets an exception at "kept 1" and must go on to "kept 2". setHandler swallows
    // it, and the handler stays installed.
    EXPECT_NO_THROW(handle->setHandler(throwing));
    EXPECT_NO_THROW(handle->output("later bad"));
    handle->output("later good");
    EXPECT_EQ(*seen, (std::vector<std::string>{"kept 2", "later good"}));
}

TEST(LogSystem, AHandlerMadeUnderTheLockComesAfterThePreviousIsGone) {
    LogHandle handle;
    handle->output("kept");
    Recorder previous;
    handle->setHandler(previous.handler());
    handle->output("to the previous");

    Recorder next;
    // A count of -1 would show that the maker was never called.
    long previousShares = -1;
    // Unlike setHandler, this takes a function that makes the handler, which lets the system
    // destroy the old one first. The count read inside the maker proves that order: only the
    // recorder's own share is left.
    handle->setHandlerMadeBy([&] {
        previousShares = previous.lines.use_count();
        return next.handler();
    });
    handle->output("to the next");
    EXPECT_EQ(previousShares, 1) << "the previous handler still existed while the next was made";
    EXPECT_EQ(*previous.lines, (std::vector<std::string>{"kept", "to the previous"}));
    EXPECT_EQ(*next.lines, std::vector<std::string>{"to the next"});
}

TEST(LogSystem, AFailedMakingKeepsLinesForTheNextHandler) {
    LogHandle handle;
    // The exception from the maker is swallowed and leaves the system without a handler, so later
    // lines are kept as they are at the start.
    EXPECT_NO_THROW(handle->setHandlerMadeBy([]() -> logging::LineHandler { throw std::runtime_error("no file"); }));
    handle->output("while nothing writes");
    Recorder recorder;
    handle->setHandler(recorder.handler());
    EXPECT_EQ(*recorder.lines, std::vector<std::string>{"while nothing writes"});
}

TEST(LogHandle, CopiesShareOneSystem) {
    LogHandle first;
    LogHandle second;
    EXPECT_TRUE(first);
    // Each default-constructed handle has a system of its own.
    EXPECT_NE(first.operator->(), second.operator->());

    second = first;
    EXPECT_EQ(first.operator->(), second.operator->());
    Recorder recorder;
    first->setHandler(recorder.handler());
    // The handler was set through one handle and the line goes out through the other, so both must
    // reach the same system.
    second->output("through the copy");
    EXPECT_EQ(*recorder.lines, std::vector<std::string>{"through the copy"});
}

TEST(LogSystem, LinesFromManyThreadsNeverInterleave) {
    LogHandle handle;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto count = std::make_shared<int>(0);
    handle->setHandler([&, count](std::string_view line) {
        // fetch_add returns the value before the addition, so anything but 0 means another thread
        // is inside the handler now.
        if (inside.fetch_add(1) != 0) overlapped = true;
        // "line of text" has 12 characters; another length would mean a damaged line.
        if (line.size() != 12) overlapped = true;
        // A plain int is enough only because the system calls the handler for one line at a time.
        ++*count;
        inside.fetch_sub(1);
    });

    constexpr int threads = 8;
    constexpr int perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&handle] {
            for (int i = 0; i < perThread; ++i) handle->output("line of text");
        });
    }
    // All workers must be joined before the counter is read. The total is 8 * 500 = 4000, so a
    // lost line shows too.
    for (std::thread& worker : workers) worker.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(*count, threads * perThread);
}

}  // namespace
