#include "util/ThreadPool.h"

#include "util/ThreadName.h"

namespace threadpool {

Executer::Executer(std::string name, int threads) : name_(std::move(name)) {
    try {
        addThreads(threads);
    } catch (...) {
        // No destructor runs for a half-built pool: never leave its started workers unjoined.
        stopAndJoin();
        throw;
    }
}

Executer::~Executer() { stopAndJoin(); }

void Executer::addThreads(int n) {
    for (int i = 0; i < n; ++i) {
        std::string threadName = "threadpool_" + name_ + "_" + std::to_string(i);
        threads_.emplace_back([this, threadName = std::move(threadName)] {
            utils::set_thread_name(threadName);
            run();
        });
    }
}

void Executer::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!tasks_.empty()) {
            // priority_queue::top is const; the task is moved out before pop destroys the slot.
            Task task = std::move(const_cast<Task&>(tasks_.top()));
            tasks_.pop();
            lock.unlock();
            task.promise->complete();
            task.promise.reset();
            lock.lock();
            continue;
        }
        if (stop_.load()) return;
        wakeup_.wait(lock);
    }
}

void Executer::stopAndJoin() {
    {
        // Set under the mutex so a worker between its empty-queue check and its wait cannot miss it.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true);
    }
    wakeup_.notify_all();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

} // namespace threadpool
