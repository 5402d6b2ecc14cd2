#pragma once
// The state and worker of one NetQueue. The worker alone touches libcurl; `mutex` guards the
// waiting records, the shutdown flag and the start of the worker.

#include <curl/curl.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include "common/src/net/NetRequestInternal.h"

namespace kelmor::net {

class NetQueuePrivate {
public:
    explicit NetQueuePrivate(std::string caFile);
    ~NetQueuePrivate();

    void queue_add(std::unique_ptr<NetRequestInternal> record);
    void thread_fn();
    // A configured easy handle for the record (stored in it), or null when none can be made
    // safely; the record then owns whatever was allocated.
    CURL* curl_init(NetRequestInternal* record);
    void handle_curl_msg(CURLM* multi, CURLMsg* message);
    void curl_set_queue_entry(CURL* easy, NetRequestInternal* record);

    std::mutex mutex;
    std::thread worker;
    std::int32_t shutdown = 0;
    std::deque<std::unique_ptr<NetRequestInternal>> queue;  // pushed at the front, taken from the back
    std::condition_variable condition;
    std::int32_t maxConcurrent = 6;

private:
    // Takes the oldest waiting record and puts it on `multi`; false when none was waiting.
    bool startNext(CURLM* multi);
    // Waits, without holding libcurl, until there is work; true when the worker should stop.
    bool waitForWork();
    bool hasWaiting();
    // After the library's global clean-up the running transfers can never finish; ends them.
    void abandonTransfers(CURLM* multi);

    std::string caFile_;
    std::unordered_set<NetRequestInternal*> inFlight_;  // worker only
};

// Ends a record that never reached libcurl: Failed, no HTTP status, no handler call.
void completeUnstarted(std::unique_ptr<NetRequestInternal> record);

namespace testing {
// Makes the next worker starts fail as if the system had no thread to spare.
void failWorkerStarts(bool fail);
}  // namespace testing

}  // namespace kelmor::net
