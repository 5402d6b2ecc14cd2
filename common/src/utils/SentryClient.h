#pragma once
// The error client: keeps the breadcrumbs that the builders record in its current event and
// posts each error event, as JSON, to a service speaking the store protocol (version 7). It
// posts through its own network queue and never waits for an answer; the answers may silence
// it for a while (rate limiting). A blacklist keeps chosen texts out of everything recorded.
//
// What callers may rely on:
//  - every operation may be called from any thread and never throws;
//  - a disabled client (any address part empty) never makes a request; breadcrumbs are kept
//    whether the client is enabled, silenced or stopped;
//  - at process exit every client that has posted while the network library was started is
//    stopped before the library's global clean-up: a transfer still running after a short
//    grace period is aborted, so exit never waits out an upload's time limit;
//  - destruction waits for every upload that was queued.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/src/net/NetQueue.h"
#include "common/src/utils/RecordSink.h"
#include "common/src/utils/SentryBackoff.h"
#include "common/src/utils/SentryBlacklist.h"
#include "common/src/utils/SentryConfiguration.h"
#include "common/src/utils/SentryDocuments.h"

namespace sentry {

class SentryClient : public RecordSink {
public:
    SentryClient(const std::string& protocol, const std::string& publicKey, const std::string& host,
                 const std::string& project);
    ~SentryClient() override;
    SentryClient(const SentryClient&) = delete;
    SentryClient& operator=(const SentryClient&) = delete;

    // Sets the release name that every later event carries.
    void setup(const std::string& release);
    // Filters the breadcrumb's message and appends it to the current event (the newest 300 stay).
    void addBreadCrumb(details::SentryBreadCrumb&& crumb) override;
    // `text` with every blacklisted text replaced by "...".
    std::string filter(const std::string& text) override;
    // Adds `text` to the blacklist (see details::Blacklist::add); returns it unchanged.
    std::string blacklist(const std::string& text);
    // Makes an event from a finished record text and queues its upload; returns at once.
    // Dropped while the client is disabled, silenced or stopped.
    void captureError(const std::string& text) override;
    // Exceptions are not reported by this client.
    void captureException(const std::string& text);

    // Waits until every upload queued so far has completed or `deadline` has passed; true when
    // all have completed.
    bool flush(std::chrono::milliseconds deadline);
    // Ends posting: later events are dropped, uploads still running after `deadline` are
    // aborted, and the queue's worker is ended. Breadcrumbs are still kept. Later calls do nothing.
    void stop(std::chrono::milliseconds deadline);

    const details::Configuration& configuration() const { return config; }
    const details::Backoff& backoffState() const { return backoff; }
    // A copy of the current event, breadcrumbs included.
    details::SentryMessage currentEvent() const;

private:
    struct Upload {
        std::shared_ptr<kelmor::net::NetRequest> request;
        std::shared_future<void> done;
    };

    std::shared_ptr<kelmor::net::NetRequest> makeUploadRequest();
    std::string makeEventBody(const std::string& filtered);
    void queueUpload(std::shared_ptr<kelmor::net::NetRequest> request);
    // Waits on the uploads until `deadline`; `forever` ignores it.
    static bool waitFor(const std::vector<Upload>& uploads, std::chrono::milliseconds deadline, bool forever);
    void stopQueue(std::chrono::milliseconds deadline, bool forever);

    details::Configuration config;
    std::unique_ptr<kelmor::net::NetQueue> queue;
    details::Backoff backoff;
    details::SentryMessage message;
    mutable std::mutex messageMutex;
    details::Blacklist blacklistEntries;

    // The uploads in flight and the queue's lifetime: `queuing` counts the calls inside
    // queue_action, which stopQueue waits out before it ends the queue.
    std::mutex uploadsMutex;
    std::condition_variable queuingDone;
    std::vector<Upload> uploads;
    std::size_t queuing = 0;
    bool stopped = false;
};

}  // namespace sentry
