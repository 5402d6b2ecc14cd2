#pragma once
// A named pool of worker threads fed from a priority queue: the task with the smallest priority
// value runs next (equal priorities in no particular order). Results and exceptions come back
// through futures. Destruction runs every queued task before it returns; only a pool that never
// had a thread drops its queue, and those futures then report a broken promise.
//
// `Worker<T>` adds a `FutureTracker<T>` that collects the results of every task added through it,
// in submission order. Both belong to one owning thread; `Executer::addTask` is safe from any.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace threadpool {

class Executer {
public:
    struct Task {
        struct IPromise {
            virtual ~IPromise() = default;
            virtual void complete() = 0;
        };

        std::unique_ptr<IPromise> promise;
        long long priority = 0;

        // Reversed so that std::priority_queue keeps the smallest priority value on top.
        bool operator<(const Task& other) const { return priority > other.priority; }
    };

    template <typename T>
    class Promise final : public Task::IPromise {
    public:
        Promise(std::promise<T> promise, std::function<T()> function)
            : promise_(std::move(promise)), function_(std::move(function)) {}

        void complete() override {
            try {
                if constexpr (std::is_void_v<T>) {
                    function_();
                    promise_.set_value();
                } else {
                    promise_.set_value(function_());
                }
            } catch (...) {
                promise_.set_exception(std::current_exception());
            }
        }

    private:
        std::promise<T> promise_;
        std::function<T()> function_;
    };

    // Starts `threads` workers; if one cannot be started, the started ones are stopped and joined
    // and the std::system_error propagates.
    Executer(std::string name, int threads);
    ~Executer();

    Executer(const Executer&) = delete;
    Executer& operator=(const Executer&) = delete;

    // Starts `n` more workers (none when n < 1), named "threadpool_<name>_<i>" with i counting
    // from 0 in each call. Throws std::system_error when the system refuses a thread; the workers
    // started before stay in the pool.
    void addThreads(int n);

    template <typename F>
    auto addTask(F&& callable, long long priority) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        return _addTask<R>(std::function<R()>(std::forward<F>(callable)), priority);
    }

    template <typename R>
    std::future<R> _addTask(std::function<R()> function, long long priority) {
        std::promise<R> promise;
        std::future<R> future = promise.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push(Task{std::make_unique<Promise<R>>(std::move(promise), std::move(function)), priority});
        }
        wakeup_.notify_one();
        return future;
    }

    const std::string& name() const { return name_; }

private:
    void run();
    void stopAndJoin();

    std::string name_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::atomic<bool> stop_{false};
    std::priority_queue<Task, std::vector<Task>> tasks_;
};

template <typename T>
class FutureTracker {
public:
    void track(std::future<T> future) { futures_.push_back(std::move(future)); }

    // Waits for every tracked future in submission order; a task's exception is rethrown here.
    // Afterwards no future is tracked.
    std::vector<T> consumeResults() {
        std::vector<std::future<T>> futures = std::move(futures_);
        futures_.clear();
        std::vector<T> results;
        results.reserve(futures.size());
        for (auto& future : futures) results.push_back(future.get());
        return results;
    }

private:
    std::vector<std::future<T>> futures_;
};

template <typename T>
class Worker {
public:
    Worker(std::string name, int threads) : executer_(std::move(name), threads) {}

    void addWork(std::function<T()> task, long long priority) {
        tracker_.track(executer_.addTask(std::move(task), priority));
    }

    std::vector<T> consumeResults() { return tracker_.consumeResults(); }

    Executer& executer() { return executer_; }

private:
    Executer executer_;
    FutureTracker<T> tracker_;
};

} // namespace threadpool
