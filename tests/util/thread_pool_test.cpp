/*
 * Tests a priority thread pool, the Worker that gathers results on top of it, and the helper that
 * names threads. Tasks go in with a priority and come back as futures, and the lowest number runs
 * first. The ordering tests first hold the workers back, either by starting with none or by
 * blocking the only one, because a free worker would take tasks before the queue is complete. Each
 * task then appends its number to a shared RunLog, which is read only after every future has been
 * fetched.
 */
#include "util/ThreadName.h"
#include "util/ThreadPool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string currentThreadName() {
    // Zeroed so that the result is an empty string if pthread_getname_np writes nothing.
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

// Records the order in which tasks ran.
struct RunLog {
    std::mutex mutex;
    // Read without the mutex by the tests, which works because get() on every future has already
    // waited for the tasks that append.
    std::vector<long long> order;
    void add(long long v) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(v);
    }
};

TEST(Executer, PoolWithoutThreadsRunsSmallestPriorityFirstOnceAThreadArrives) {
    RunLog log;
    threadpool::Executer pool("idle", 0);
    std::vector<std::future<void>> futures;
    // The expected 1, 3, 5 differs from the submission order 5, 1, 3 and from its reverse 3, 1, 5,
    // so a plain queue or stack would fail.
    for (long long priority : {5, 1, 3}) {
        futures.push_back(pool.addTask([&log, priority] { log.add(priority); }, priority));
    }
    EXPECT_EQ(futures[0].wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    pool.addThreads(1);
    for (auto& f : futures) f.get();
    EXPECT_EQ(log.order, (std::vector<long long>{1, 3, 5}));
}

TEST(Executer, OrderUnderLoadFollowsPriority) {
    RunLog log;
    threadpool::Executer pool("load", 1);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> started;
    // A handshake in two directions: started tells the test that the worker has taken this task,
    // and gate keeps it there until release is set. Without the first half, a later task with a
    // negative priority could overtake this one, whose priority is 0.
    auto blocker = pool.addTask([&] { started.set_value(); gate.wait(); }, 0);
    started.get_future().wait();  // the only worker is busy: everything below queues up

    std::mt19937 random(12345);
    std::uniform_int_distribution<long long> priorities(-1000000, 1000000);
    std::vector<long long> queued;
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 500; ++i) {
        const long long p = priorities(random);
        queued.push_back(p);
        futures.push_back(pool.addTask([&log, p] { log.add(p); }, p));
    }
    release.set_value();
    blocker.get();
    for (auto& f : futures) f.get();
    // Equal priorities log equal numbers, so a duplicate cannot upset the comparison and the order
    // among ties is left unchecked.
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(log.order, queued);
}

TEST(Executer, ResultsVoidAndExceptionsComeBackThroughFutures) {
    threadpool::Executer pool("results", 2);
    auto value = pool.addTask([] { return std::string("done"); }, 0);
    std::atomic<bool> ran{false};
    auto nothing = pool.addTask([&ran] { ran = true; }, 0);
    auto failing = pool.addTask([]() -> int { throw std::runtime_error("boom"); }, 0);
    // Calling an empty std::function throws std::bad_function_call, which has to arrive through
    // the future like an exception from a task's own body.
    auto empty = pool._addTask<int>(std::function<int()>{}, 0);
    auto afterFailure = pool.addTask([] { return 7; }, 1);

    EXPECT_EQ(value.get(), "done");
    // Waits for the task, so ran is read only after it was set.
    nothing.get();
    EXPECT_TRUE(ran);
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_THROW(empty.get(), std::bad_function_call);
    EXPECT_EQ(afterFailure.get(), 7);  // a throwing task does not stop its worker
}

TEST(Executer, DestructionRunsEveryQueuedTask) {
    std::atomic<int> done{0};
    {
        threadpool::Executer pool("drain", 2);
        for (int i = 0; i < 200; ++i) {
            // The future is discarded, so the test itself waits for nothing until the block ends.
            // The 200 sleeps of 50 microseconds take two workers at least 5 ms, which makes a
            // filled queue likely when destruction starts.
            pool.addTask([&done] {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++done;
            }, i);
        }
    }
    EXPECT_EQ(done.load(), 200);
}

TEST(Executer, PoolThatNeverHadThreadsBreaksItsPromises) {
    // Declared outside the block so that it outlives the pool and can be asked afterwards.
    std::future<int> orphan;
    {
        threadpool::Executer pool("never", 0);
        orphan = pool.addTask([] { return 1; }, 0);
    }
    try {
        // The task never ran, so its promise was destroyed without a value; get() then throws
        // instead of waiting for ever.
        orphan.get();
        FAIL() << "expected a broken promise";
    } catch (const std::future_error& e) {
        EXPECT_EQ(e.code(), std::future_errc::broken_promise);
    }
}

TEST(Executer, ThreadsAreNamedPerCallWithIndexesFromZero) {
    threadpool::Executer pool("p", 2);
    // Indexes restart with each call, so the constructor's two threads and these two share the
    // names ending in 0 and 1.
    pool.addThreads(2);
    // Four tasks that each wait for all four: every worker must hold exactly one of them.
    std::latch allRunning(4);
    std::vector<std::future<std::string>> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back(pool.addTask([&allRunning] {
            allRunning.arrive_and_wait();
            return currentThreadName();
        }, 0));
    }
    std::vector<std::string> got;
    for (auto& f : names) got.push_back(f.get());
    // Which worker takes which task is not fixed, so only the sorted names can be compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"threadpool_p_0", "threadpool_p_0", "threadpool_p_1", "threadpool_p_1"}));
}

TEST(Executer, NegativeThreadCountStartsNothing) {
    threadpool::Executer pool("none", -3);
    auto f = pool.addTask([] { return 1; }, 0);
    EXPECT_EQ(f.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    pool.addThreads(1);
    EXPECT_EQ(f.get(), 1);
}

TEST(Worker, ConsumeResultsInSubmissionOrderNotCompletionOrder) {
    threadpool::Worker<int> worker("order", 3);
    std::promise<void> lastDone;
    std::shared_future<void> lastDoneFuture = lastDone.get_future().share();
    // The first task waits until the last one has finished, so completion order differs.
    worker.addWork([lastDoneFuture] { lastDoneFuture.wait(); return 0; }, 0);
    worker.addWork([] { return 1; }, 0);
    worker.addWork([&lastDone] { lastDone.set_value(); return 2; }, 0);
    EXPECT_EQ(worker.consumeResults(), (std::vector<int>{0, 1, 2}));
    // The first call took the results out, so nothing is left for a second one.
    EXPECT_TRUE(worker.consumeResults().empty());
}

TEST(Worker, ConsumeResultsRethrowsATaskException) {
    threadpool::Worker<int> worker("throws", 2);
    worker.addWork([] { return 1; }, 0);
    worker.addWork([]() -> int { throw std::logic_error("bad item"); }, 1);
    EXPECT_THROW(worker.consumeResults(), std::logic_error);
}

TEST(ThreadName, LongNamesAreCutToFifteenBytes) {
    struct Case { std::string given; std::string expected; };
    // The limit leaves room for a terminator in 16 bytes. The third name has 24 bytes and keeps
    // its first 15, "threadpool_sha1".
    const Case cases[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"threadpool_sha1_worker_7", "threadpool_sha1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string seen;
        // A short-lived thread takes the name, so the test's own thread keeps its own, and join()
        // makes seen ready to read.
        std::thread([&] {
            utils::set_thread_name(c.given);
            seen = currentThreadName();
        }).join();
        EXPECT_EQ(seen, c.expected) << c.given;
    }
}

} // namespace
