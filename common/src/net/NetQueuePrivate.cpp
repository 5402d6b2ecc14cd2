/*
 * Runs a queue's transfers on one worker thread around a libcurl multi handle. A record enters
 * through queue_add, leaves the deque in startNext, belongs to its easy handle while in flight,
 * and is taken back in handle_curl_msg, which completes it or queues it again. The mutex guards
 * the deque and the shutdown flag, while inFlight_ and the multi handle are used by the worker
 * alone. On each way out, the request's result fields are written before its promise is fulfilled,
 * so a waiter reads final values.
 */
#include "common/src/net/NetQueuePrivate.h"

#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <vector>

#include "common/src/net/CurlCallbacks.h"
#include "common/src/net/CurlWrap.h"
#include "common/src/net/NetDiagnostics.h"
#include "common/src/net/NetHandler.h"
#include "util/ThreadName.h"

namespace kelmor::net {

namespace {

std::atomic<bool> workerStartsFail{false};

// queue_add signals the condition variable, which does not interrupt a wait inside libcurl; a
// request added while transfers run may therefore wait up to this long to be noticed.
constexpr int kWaitMs = 1000;
constexpr auto kIdleSlice = std::chrono::seconds(30);

// Fulfils the promise while still holding the request, so the waiter may drop its last
// reference at once. A request queued again after it completed has a fulfilled promise
// already; that second completion is dropped rather than taking the process down.
void fulfil(std::shared_ptr<NetRequest> request) {
    try {
        request->done.set_value();
    } catch (const std::future_error&) {
    }
}

void complete(std::unique_ptr<NetRequestInternal> record) {
    // Taking the reference out first keeps the request alive while the record is destroyed, and
    // the record is gone before a waiter wakes.
    std::shared_ptr<NetRequest> request = std::move(record->request);
    record.reset();
    fulfil(std::move(request));
}

std::uint32_t mapResult(CURLcode result, long httpCode, const std::string& errorText, const std::string& url) {
    switch (result) {
        case CURLE_OK:
            // HTTP errors arrive with CURLE_OK, so the status code decides: 304 counts as Success,
            // 404 as Failed.
            return httpCode < 400 ? NetRequestStatus::Success : NetRequestStatus::Failed;
        case CURLE_WRITE_ERROR:
            NET_CRUMB_INFO << "NetQueue: Action failed in handler write: " << url;
            return NetRequestStatus::Failed;
        case CURLE_ABORTED_BY_CALLBACK:
            NET_CRUMB_INFO << "NetQueue: Action aborted: " << url;
            return NetRequestStatus::Aborted;
        case CURLE_OPERATION_TIMEDOUT:
            NET_CRUMB_INFO << "NetQueue: Action timed out: " << url;
            return NetRequestStatus::TimedOut;
        case CURLE_COULDNT_CONNECT:
            // A connect timeout raised by the operating system has the same result code as a
            // refused connection; the message text is what tells them apart.
            if (errorText.find("Connection timed out") != std::string::npos) {
                NET_CRUMB_INFO << "NetQueue: Action timed out: " << url;
                return NetRequestStatus::TimedOut;
            }
            break;
        default:
            break;
    }
    NET_CRUMB_INFO << "NetQueue: Action failed with result \"" << errorText << "\" (" << static_cast<int>(result)
                   << ") : " << url;
    return NetRequestStatus::Failed;
}

}  // namespace

// Ends a request whose transfer never ran. The handler's finish is not called, so the outcome
// shows in the request's fields alone.
void completeUnstarted(std::unique_ptr<NetRequestInternal> record) {
    NetRequest& request = *record->request;
    request.status = NetRequestStatus::Failed;
    request.httpStatus = -100;
    request.errorText.clear();
    complete(std::move(record));
}

NetQueuePrivate::NetQueuePrivate(std::string caFile) : caFile_(std::move(caFile)) {
    NET_LOG_INFO << "NetQueue: Setting up.";
}

NetQueuePrivate::~NetQueuePrivate() = default;

void NetQueuePrivate::queue_add(std::unique_ptr<NetRequestInternal> record) {
    std::deque<std::unique_ptr<NetRequestInternal>> stranded;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Records enter at the front and leave at the back, so the oldest goes first. Adding
        // before the thread start lets a failed start sweep up this record too.
        queue.push_front(std::move(record));
        // The worker starts with the first request. After a failed start it is still not joinable,
        // so the next request tries again.
        if (!worker.joinable()) {
            try {
                if (workerStartsFail.load()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                worker = std::thread(&NetQueuePrivate::thread_fn, this);
            } catch (const std::system_error&) {
                // Without a worker nothing would ever complete these; fail them now.
                stranded.swap(queue);
            }
        }
        condition.notify_one();
    }
    // Done after the lock is released, so that no request is completed, and perhaps destroyed,
    // with the mutex held.
    while (!stranded.empty()) {
        completeUnstarted(std::move(stranded.back()));
        stranded.pop_back();
    }
}

bool NetQueuePrivate::hasWaiting() {
    std::lock_guard<std::mutex> lock(mutex);
    return !queue.empty();
}

// Returns false when nothing was waiting. A request that could not be started is completed as
// failed and still gives true.
bool NetQueuePrivate::startNext(CURLM* multi) {
    std::unique_ptr<NetRequestInternal> record;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) return false;
        record = std::move(queue.back());
        queue.pop_back();
        NET_LOG_INFO << "NetQueue: Starting net action " << record->request->url;
    }
    record->uploadOffset = 0;
    record->releaseTransfer();
    // A null multi handle means libcurl is not initialised; the request then fails at once instead
    // of waiting for a start.
    if (multi == nullptr || curl_init(record.get()) == nullptr) {
        completeUnstarted(std::move(record));
        return true;
    }
    curl_set_queue_entry(record->easy, record.get());
    // The unique_ptr keeps ownership until the add has succeeded, so a refused record is still
    // freed by completeUnstarted.
    if (CurlWrap::multi_add_handle(multi, record->easy) != CURLM_OK) {
        completeUnstarted(std::move(record));
        return true;
    }
    // Lets abandonTransfers find the record when libcurl can no longer report it, and lets
    // handle_curl_msg recognise its own transfers.
    inFlight_.insert(record.get());
    record.release();  // owned through the easy handle's private pointer until completion
    return true;
}

// Called when no transfer runs; true tells the worker to stop. The queue is tested before the
// flag, so requests still waiting at shutdown, retries included, are served first.
bool NetQueuePrivate::waitForWork() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!queue.empty()) return false;
    if (shutdown == 1) {
        shutdown = 0;
        return true;
    }
    while (!condition.wait_for(lock, kIdleSlice, [this] { return !queue.empty() || shutdown == 1; })) {
    }
    // False even when shutdown caused the wake-up: the worker makes one more pass, finds the queue
    // empty, and the next call returns true.
    return false;
}

void NetQueuePrivate::thread_fn() {
    utils::set_thread_name("NetQueue::thread_fn");
    NET_CRUMB_INFO << "NetQueue: worker thread started.";
    CURLM* multi = nullptr;
    int running = 0;
    bool stop = false;
    while (!stop) {
        bool libraryGone = false;
        {
            // Held for one pass and released before waitForWork, so an idle worker does not hold
            // up the global clean-up.
            CurlWrap::Session session;
            // Zero here means a clean-up began after the multi handle was made, so its transfers
            // can no longer be driven or reported.
            if (CurlWrap::handle.load() == 0 && multi != nullptr) {
                abandonTransfers(multi);
                multi = nullptr;
            }
            // A queue made before the library started has no multi handle yet; keep asking.
            if (multi == nullptr) multi = CurlWrap::multi_init();
            // Starts at most one request per pass, and multi_perform then refreshes the count, so
            // the limit holds. Free slots still fill quickly, because the wait below is 0 while
            // requests are queued.
            if (running < maxConcurrent) startNext(multi);
            if (multi != nullptr) {
                CURLMcode code;
                do {
                    code = CurlWrap::multi_perform(multi, &running);
                } while (code == CURLM_CALL_MULTI_PERFORM);
                // With a free slot and a request waiting, only look for activity and move on.
                const int waitMs = running < maxConcurrent && hasWaiting() ? 0 : kWaitMs;
                int ready = 0;
                // Skipped when nothing runs, since waitForWork can be woken by a new request and
                // this wait cannot.
                if (running > 0) CurlWrap::multi_wait(multi, nullptr, 0, waitMs, &ready);
                int left = 0;
                while (CURLMsg* message = CurlWrap::multi_info_read(multi, &left)) handle_curl_msg(multi, message);
            } else {
                running = 0;
            }
            // A clean-up that began during this pass left `running` at 0 with transfers still
            // on the multi handle; the next pass ends them instead of idling over them.
            libraryGone = multi != nullptr && CurlWrap::handle.load() == 0;
        }
        if (running == 0 && !libraryGone) stop = waitForWork();
    }
    {
        CurlWrap::Session session;
        if (multi != nullptr) CurlWrap::multi_cleanup(multi);
    }
    std::lock_guard<std::mutex> lock(mutex);
    NET_LOG_INFO << "NetQueue: Worker thread shutting down.";
}

void NetQueuePrivate::handle_curl_msg(CURLM* multi, CURLMsg* message) {
    if (message->msg != CURLMSG_DONE) {
        NET_CRUMB_ERROR << "NetQueue: Unrecognized CURL message: " << static_cast<int>(message->msg);
        NET_EVENT_ERROR << "Unrecognized CURL message";
        return;
    }
    if (message->easy_handle == nullptr) {
        NET_CRUMB_ERROR << "NetQueue: CURL message handler called with no handle: " << static_cast<int>(message->msg);
        NET_EVENT_ERROR << "CURL message handler called with no handle";
        return;
    }
    // Copied now because removing the easy handle from the multi handle invalidates the message.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    char* privateData = nullptr;
    CurlWrap::easy_getinfo(easy, CURLINFO_PRIVATE, &privateData);
    auto* owned = reinterpret_cast<NetRequestInternal*>(privateData);
    // Compares the pointer without following it, so a foreign handle's private data is never
    // dereferenced.
    if (inFlight_.erase(owned) == 0) return;  // not one of ours: leave it alone
    std::unique_ptr<NetRequestInternal> record(owned);
    const std::shared_ptr<NetRequest> request = record->request;
    // This reference keeps the handler alive through finish, whatever finish does to the request.
    const std::shared_ptr<NetHandler> handler = request->getHandler();
    const std::string host = getHost(request->url);

    char* ip = nullptr;
    CurlWrap::easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip);
    if (ip != nullptr && *ip != '\0')
        NET_LOG_INFO << "NetQueue: Primary ip: " << ip << ", Url: " << host;
    else
        NET_CRUMB_ERROR << "NetQueue: No ip address available. Error code " << static_cast<int>(result)
                        << ", Url: " << host;

    long httpCode = 0;
    CurlWrap::easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &httpCode);
    // libcurl fills the buffer on errors, so it is not read after a success.
    const std::string errorText = result != CURLE_OK ? std::string(record->errorBuffer) : std::string();
    const std::uint32_t status = mapResult(result, httpCode, errorText, request->url);

    // These fields must be set before finish runs, since handlers judge by them; RetryHandler
    // reads the status.
    request->httpStatus = static_cast<std::int32_t>(httpCode);
    request->status = status;
    request->errorText = errorText;
    NET_LOG_INFO << "NetQueue: Action finished: " << request->url;

    // The handler's verdict replaces the transfer's status: a 404 that finish answers with 0 ends
    // as Success, and a TimedOut answered with 1 ends as Failed. Without a handler, or with
    // another value, the transfer's own status stands.
    if (handler) {
        switch (handler->finish(request.get())) {
            case 0:
                NET_CRUMB_INFO << "NetQueue: Action finalized: " << request->url;
                request->status = NetRequestStatus::Success;
                break;
            case 1:
                NET_CRUMB_INFO << "NetQueue: Action failed in finalization: " << request->url;
                request->status = NetRequestStatus::Failed;
                break;
            case 2: {
                // libcurl requires an easy handle to leave its multi handle before it is cleaned
                // up, so this comes before the record lets go of it.
                CurlWrap::multi_remove_handle(multi, easy);
                record->releaseTransfer();
                record->uploadOffset = 0;
                std::lock_guard<std::mutex> lock(mutex);
                NET_CRUMB_INFO << "NetQueue: Action should retry: " << request->url;
                // Wipes the failed attempt's results; the promise stays unfulfilled, so waiters
                // sleep through the retry.
                request->status = NetRequestStatus::Pending;
                request->httpStatus = -100;
                request->errorText.clear();
                request->responseHeaders.clear();
                // The front is the end of the line: with C and B waiting, B first, the retried A
                // runs after both.
                queue.push_front(std::move(record));
                return;
            }
            default:
                break;
        }
    }

    CurlWrap::multi_remove_handle(multi, easy);
    complete(std::move(record));
}

namespace {
// libcurl objects that outlived the library's global state. Freeing them would call into a
// library that has been shut down, so they are parked here (still reachable) until exit.
void park(void* handle) {
    // Allocated and never deleted, so a worker still running while static objects are destroyed at
    // exit can use them.
    static std::mutex* const mutex = new std::mutex;
    static std::vector<void*>* const parked = new std::vector<void*>;
    std::lock_guard<std::mutex> lock(*mutex);
    parked->push_back(handle);
}
}  // namespace

// Fails the transfers in flight once libcurl's global state has ended. No handler's finish runs
// and nothing is retried.
void NetQueuePrivate::abandonTransfers(CURLM* multi) {
    park(multi);
    for (NetRequestInternal* running : inFlight_) {
        std::unique_ptr<NetRequestInternal> record(running);
        park(record->easy);
        park(record->headerList);
        // Cleared so that destroying the record cannot free what was just parked.
        record->easy = nullptr;
        record->headerList = nullptr;
        NetRequest& request = *record->request;
        request.status = NetRequestStatus::Failed;
        request.httpStatus = 0;
        request.errorText.clear();
        complete(std::move(record));
    }
    // Emptied after the loop, because erasing inside it would disturb the iteration; until then
    // the set holds pointers to deleted records.
    inFlight_.clear();
}

namespace testing {
// Affects queues that have no running worker yet, as queue_add tests the flag just before creating
// one.
void failWorkerStarts(bool fail) { workerStartsFail.store(fail); }
}  // namespace testing

}  // namespace kelmor::net
