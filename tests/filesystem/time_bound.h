#pragma once
// Runs a call that must not hang on a thread of its own and waits a bounded time for it. A
// call that overruns is left running (its thread detached) so the case can fail instead of
// blocking the suite.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace kelmor::filesystem::testing {

template <typename Call>
bool finishes_within(std::chrono::milliseconds limit, Call call) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, call]() mutable {
        call();
        done->set_value();
    }).detach();
    return finished.wait_for(limit) == std::future_status::ready;
}

}  // namespace kelmor::filesystem::testing
