#include "common/src/utils/SentryClient.h"

#include <atomic>
#include <cstdlib>
#include <set>

#include <json/writer.h>

#include "common/src/net/CurlWrap.h"
#include "common/src/net/NetRequest.h"
#include "common/src/utils/SentryEventText.h"
#include "common/src/utils/SentryHandler.h"
#include "common/src/utils/SentryProtocol.h"
#include "common/src/utils/SentryTypes.h"
#include "logging/Log.h"
#include "reflection/Json.h"

namespace sentry {

namespace {

// How long exit waits for uploads in flight before aborting them.
constexpr std::chrono::milliseconds exitGracePeriod{2000};

// The clients alive now, for the exit handler. Never destroyed, so exit handlers and static
// destructors may use it in any order.
struct LiveClients {
    std::mutex mutex;
    std::set<SentryClient*> clients;
};

LiveClients& liveClients() {
    static LiveClients* const instance = new LiveClients;
    return *instance;
}

void stopLiveClients() {
    LiveClients& live = liveClients();
    std::lock_guard<std::mutex> lock(live.mutex);
    for (SentryClient* client : live.clients) client->stop(exitGracePeriod);
}

// Exit handlers run in the reverse order of their registration, and the network library
// registers its global clean-up when it starts. Registering once an upload has been queued
// while the library is started puts the stop of every client before that clean-up. Uploads
// queued before the library started fail at once and leave nothing running.
void stopClientsBeforeNetworkCleanup() {
    static std::atomic<bool> registered{false};
    if (registered.load() || CurlWrap::handle.load() == 0) return;
    if (!registered.exchange(true)) std::atexit(&stopLiveClients);
}

}  // namespace

SentryClient::SentryClient(const std::string& protocol, const std::string& publicKey, const std::string& host,
                           const std::string& project)
    : config(protocol, publicKey, host, project), queue(std::make_unique<kelmor::net::NetQueue>()) {
    // The log and the name tables must outlive this client, whose queue logs and records while
    // it shuts down, at exit too: made now, they are destroyed after the exit-time stop.
    logging::ensureInitialized();
    details::severityMapping();
    details::categoryMapping();
    registerTypes();
    LiveClients& live = liveClients();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.clients.insert(this);
}

SentryClient::~SentryClient() {
    {
        LiveClients& live = liveClients();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.clients.erase(this);
    }
    stopQueue(std::chrono::milliseconds::zero(), true);
}

void SentryClient::setup(const std::string& release) {
    std::lock_guard<std::mutex> lock(messageMutex);
    message.release = release;
}

void SentryClient::addBreadCrumb(details::SentryBreadCrumb&& crumb) {
    try {
        crumb.message = filter(crumb.message.get());
        std::lock_guard<std::mutex> lock(messageMutex);
        message.addBreadCrumb(std::move(crumb));
    } catch (...) {
        // A breadcrumb that cannot be kept (out of memory) is dropped.
    }
}

std::string SentryClient::filter(const std::string& text) { return blacklistEntries.filter(text); }

std::string SentryClient::blacklist(const std::string& text) { return blacklistEntries.add(text); }

void SentryClient::captureException(const std::string&) {}

void SentryClient::captureError(const std::string& text) {
    if (!config.enabled || backoff.shouldBackoff()) return;
    try {
        std::shared_ptr<kelmor::net::NetRequest> request = makeUploadRequest();
        request->body = makeEventBody(filter(text));
        queueUpload(std::move(request));
    } catch (...) {
        // An event that cannot be made is dropped; the caller never sees it.
    }
}

std::shared_ptr<kelmor::net::NetRequest> SentryClient::makeUploadRequest() {
    auto request = std::make_shared<kelmor::net::NetRequest>(config.storeUrl);
    request->method = kelmor::net::NetRequestMethod::Post;
    request->setContentType("application/json");
    request->timeoutMs = details::uploadTimeoutMs;
    request->userAgent = details::clientNameAndVersion;
    request->headers["X-Sentry-Auth"] = details::createAuthHeader(config.publicKey, details::clientNameAndVersion);
    request->setHandler(std::make_shared<details::SentryHandler>(&backoff));
    return request;
}

std::string SentryClient::makeEventBody(const std::string& filtered) {
    // Culprit and message are both cut from the filtered text, so no blacklisted text leaves
    // through either.
    details::EventText eventText = details::shapeEventText(filtered);
    std::lock_guard<std::mutex> lock(messageMutex);
    message.resetAsNewEvent();
    message.culprit = std::move(eventText.culprit);
    message.message = std::move(eventText.message);
    Json::StreamWriterBuilder writer;
    return Json::writeString(writer, reflection::json::serialize(message));
}

void SentryClient::queueUpload(std::shared_ptr<kelmor::net::NetRequest> request) {
    {
        std::lock_guard<std::mutex> lock(uploadsMutex);
        if (stopped) return;
        std::erase_if(uploads, [](const Upload& upload) {
            return upload.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        uploads.push_back({request, request->done.get_future().share()});
        ++queuing;
    }
    // Outside the lock: the queue may record (and so call back into this client) while queuing.
    queue->queue_action(std::move(request));
    stopClientsBeforeNetworkCleanup();
    std::lock_guard<std::mutex> lock(uploadsMutex);
    if (--queuing == 0) queuingDone.notify_all();
}

bool SentryClient::waitFor(const std::vector<Upload>& pending, std::chrono::milliseconds deadline, bool forever) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    bool all = true;
    for (const Upload& upload : pending) {
        if (forever)
            upload.done.wait();
        else if (upload.done.wait_until(until) != std::future_status::ready)
            all = false;
    }
    return all;
}

bool SentryClient::flush(std::chrono::milliseconds deadline) {
    std::vector<Upload> pending;
    {
        std::lock_guard<std::mutex> lock(uploadsMutex);
        pending = uploads;
    }
    return waitFor(pending, deadline, false);
}

void SentryClient::stop(std::chrono::milliseconds deadline) { stopQueue(deadline, false); }

void SentryClient::stopQueue(std::chrono::milliseconds deadline, bool forever) {
    std::vector<Upload> pending;
    std::unique_ptr<kelmor::net::NetQueue> ending;
    {
        std::unique_lock<std::mutex> lock(uploadsMutex);
        if (stopped) return;
        stopped = true;
        queuingDone.wait(lock, [this] { return queuing == 0; });
        pending.swap(uploads);
        ending = std::move(queue);
    }
    if (!waitFor(pending, deadline, forever))
        for (const Upload& upload : pending) upload.request->abort.store(1);
    // Waits for every queued upload, the aborted ones included.
    ending.reset();
}

details::SentryMessage SentryClient::currentEvent() const {
    std::lock_guard<std::mutex> lock(messageMutex);
    return message;
}

}  // namespace sentry
