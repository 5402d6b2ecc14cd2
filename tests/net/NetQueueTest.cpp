// The queue against the loopback server: outcomes, handlers, limits and lifecycle.
#include <algorithm>
#include <atomic>
#include <thread>

#include "common/src/net/CurlWrap.h"
#include "common/src/net/NetHandler.h"
#include "common/src/net/NetQueuePrivate.h"
#include "tests/net/NetTestSupport.h"

namespace kelmor::net::test {
namespace {

using Queue = LoopbackTest;

// Drives NetQueue against the loopback server and checks what each request ends with, what the
// server saw and what was logged. A test builds requests, hands them to the queue, waits for the
// done future and only then reads status, httpStatus, errorText and the handler's data, which the
// worker thread fills in. The libcurl state in CurlWrap is shared by the whole process, so tests
// that call teardown() call initialize() again before they end.
TEST_F(Queue, StatusesMapToOutcomes) {
    struct Case {
        std::string path;
        std::uint32_t status;
        int http;
        std::string body;
    };
    const Case cases[] = {
        {"/status/200", NetRequestStatus::Success, 200, "status 200"},
        {"/status/404", NetRequestStatus::Failed, 404, "status 404"},
        {"/status/500", NetRequestStatus::Failed, 500, "status 500"},
        {"/bytes/0", NetRequestStatus::Success, 200, ""},
    };
    NetQueue queue;
    for (const Case& c : cases) {
        std::string body;
        auto request = savingRequest(server.url(c.path), &body);
        // Waiting for each request before queueing the next fixes the order of the crumbs compared
        // below.
        ASSERT_TRUE(runToCompletion(queue, request)) << c.path;
        EXPECT_EQ(request->status, c.status) << c.path;
        EXPECT_EQ(request->httpStatus, c.http) << c.path;
        // A 404 or 500 is a complete transfer, so it fails the request without leaving an error
        // text.
        EXPECT_EQ(request->errorText, "") << c.path;
        EXPECT_EQ(body, c.body) << c.path;
    }
    // An HTTP error alone records nothing; the handler's decision does.
    EXPECT_EQ(crumbs("NetQueue: Action"),
              (std::vector<std::string>{"NetQueue: Action finalized: " + server.url("/status/200"),
                                        "NetQueue: Action failed in finalization: " + server.url("/status/404"),
                                        "NetQueue: Action failed in finalization: " + server.url("/status/500"),
                                        "NetQueue: Action finalized: " + server.url("/bytes/0")}));
    // All four requests log that they finished, the two HTTP errors included.
    EXPECT_EQ(lines("NetQueue: Action finished: ").size(), 4u);
    EXPECT_EQ(lines("NetQueue: Primary ip: "),
              std::vector<std::string>(4, "NetQueue: Primary ip: 127.0.0.1, Url: 127.0.0.1"));
}

TEST_F(Queue, FinishDecidesOverTheHttpStatus) {
    struct Accepting : NetHandler {
        // Returning 0 accepts the request, which turns the 404 into Success while httpStatus keeps
        // 404.
        int finish(NetRequest*) override { return 0; }
    };
    struct Undecided : NetHandler {
        // A value such as 7 is no decision, so the status stays as the transfer set it.
        int finish(NetRequest*) override { return 7; }
    };
    NetQueue queue;
    auto accepted = std::make_shared<NetRequest>(server.url("/status/404"));
    accepted->setHandler(std::make_shared<Accepting>());
    auto defaulted = std::make_shared<NetRequest>(server.url("/status/404"));
    // The base class handler does not accept a 404, so this request ends as Failed.
    defaulted->setHandler(std::make_shared<NetHandler>());
    auto undecided = std::make_shared<NetRequest>(server.url("/status/404"));
    undecided->setHandler(std::make_shared<Undecided>());
    auto handlerless = std::make_shared<NetRequest>(server.url("/status/200"));
    for (const auto& request : {accepted, defaulted, undecided, handlerless})
        ASSERT_TRUE(runToCompletion(queue, request));
    EXPECT_EQ(accepted->status, NetRequestStatus::Success);
    EXPECT_EQ(defaulted->status, NetRequestStatus::Failed);
    EXPECT_EQ(undecided->status, NetRequestStatus::Failed);  // as the transfer gave it
    EXPECT_EQ(handlerless->status, NetRequestStatus::Success);
    EXPECT_EQ(accepted->httpStatus, 404);
}

TEST_F(Queue, RetriesRunTheWholeTransferAgainUntilGranted) {
    NetQueue queue;
    std::string body;
    // The server fails this path twice and the handler grants up to 3 retries: attempts one and
    // two fail, the third returns "ok after 2", and one retry is left unused.
    auto request = savingRequest(server.url("/flaky/a/2"), &body, 3);
    ASSERT_TRUE(runToCompletion(queue, request));
    EXPECT_EQ(request->status, NetRequestStatus::Success);
    EXPECT_EQ(request->httpStatus, 200);
    EXPECT_EQ(body, "ok after 2");
    EXPECT_EQ(std::static_pointer_cast<SaveToString>(request->getHandler())->retries, 2);
    EXPECT_EQ(crumbs("NetQueue: Action should retry: "),
              std::vector<std::string>(2, "NetQueue: Action should retry: " + server.url("/flaky/a/2")));

    std::string lastBody;
    // Five failures against one retry: the second attempt is the last, so the request keeps its
    // 500 and the server counts 2 hits.
    auto exhausted = savingRequest(server.url("/flaky/b/5"), &lastBody, 1);
    ASSERT_TRUE(runToCompletion(queue, exhausted));
    EXPECT_EQ(exhausted->status, NetRequestStatus::Failed);
    EXPECT_EQ(exhausted->httpStatus, 500);
    EXPECT_EQ(lastBody, "failure 2");  // only the last attempt's body
    EXPECT_EQ(serverStats()["hits"]["/flaky/b/5"].asInt(), 2);
}

TEST_F(Queue, RetryIsQueuedBehindWaitingRequests) {
    NetQueue queue;
    std::string flakyBody;
    // One failure and one retry put this path at the server twice, once before and once after the
    // six held requests.
    auto flaky = savingRequest(server.url("/flaky/c/1"), &flakyBody, 1);
    std::vector<std::shared_ptr<NetRequest>> later;
    // The vector gets its full size at once because the handlers keep pointers to its elements,
    // which growth would invalidate.
    std::vector<std::string> bodies(6);
    std::vector<std::future<void>> futures;
    // A promise hands out its future only once, so it is taken here and kept for the wait below.
    futures.push_back(flaky->done.get_future());
    for (int i = 0; i < 6; ++i) {
        later.push_back(savingRequest(server.url("/hold/200?tag=" + std::to_string(i)), &bodies[i]));
        futures.push_back(later.back()->done.get_future());
    }
    // Everything is made before the first is queued, so the six are waiting long before the
    // first transfer can fail, even on a loaded machine.
    queue.queue_action(flaky);
    for (const auto& request : later) queue.queue_action(request);
    for (auto& future : futures) ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(flaky->status, NetRequestStatus::Success);
    // The retry went behind the six requests that were already waiting.
    const Json::Value paths = serverStats()["paths"];
    // One flaky attempt, six held requests and the retry make 8. With six slots, the first attempt
    // and five held requests run while the sixth still waits, so a retry put at the front would
    // overtake it.
    ASSERT_EQ(paths.size(), 8u);
    EXPECT_EQ(paths[0].asString(), "/flaky/c/1");
    EXPECT_EQ(paths[7].asString(), "/flaky/c/1");
}

TEST_F(Queue, AtMostSixRunAtOnceAndTheyStartInArrivalOrder) {
    NetQueue queue;
    std::vector<std::shared_ptr<NetRequest>> requests;
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 10; ++i) {
        // The tag makes each URL different, so the start lines below can be matched to their
        // requests.
        requests.push_back(std::make_shared<NetRequest>(server.url("/hold/400?tag=" + std::to_string(i))));
        futures.push_back(requests.back()->done.get_future());
    }
    for (const auto& request : requests) queue.queue_action(request);
    for (auto& future : futures) ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    for (const auto& request : requests) EXPECT_EQ(request->status, NetRequestStatus::Success);
    const Json::Value stats = serverStats();
    // Ten requests of 400 ms each overlap, so the peak of 6 shows both that the slots are filled
    // and that the limit holds.
    EXPECT_EQ(stats["max_active"].asInt(), 6);
    // Only the size is compared, since transfers running side by side can reach the server in
    // another order than they were started. The order itself is checked from the log.
    EXPECT_EQ(stats["order"].size(), 10u);
    const std::vector<std::string> started = lines("NetQueue: Starting net action ");
    ASSERT_EQ(started.size(), 11u);  // the ten and the statistics request
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(started[i], "NetQueue: Starting net action " + requests[i]->url);
}

TEST_F(Queue, RequestQueuedWhileIdleIsServedAtOnce) {
    NetQueue queue;
    // The first request starts the worker, so the second one has to wake an existing thread.
    ASSERT_TRUE(runToCompletion(queue, std::make_shared<NetRequest>(server.url("/status/200"))));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the worker is idle now
    // Far below the idle wait's 30-second slice.
    EXPECT_TRUE(runToCompletion(queue, std::make_shared<NetRequest>(server.url("/status/200")),
                                std::chrono::seconds(5)));
}

TEST_F(Queue, AbortTimeOutAndRefusedWriteEndTheTransfer) {
    struct AbortAfterData : NetHandler {
        int write(NetRequest* request, const char*, size_t size) override {
            received += size;
            // The flag is raised from inside the callback, which still returns 0, so it is the
            // flag and not a refused write that ends the transfer.
            if (received > 100000) request->abort = 1;
            return 0;
        }
        // Leaves the status as the transfer gave it (the default finish would turn it into Failed).
        int finish(NetRequest*) override { return -1; }
        size_t received = 0;
    };
    struct RefuseWrite : NetHandler {
        // A result other than 0 refuses the data and ends the transfer as Failed.
        int write(NetRequest*, const char*, size_t) override { return 1; }
    };
    NetQueue queue;
    auto aborted = std::make_shared<NetRequest>(server.url("/endless"));
    aborted->setHandler(std::make_shared<AbortAfterData>());
    auto timed = std::make_shared<NetRequest>(server.url("/hold/5000"));
    // The server holds its answer for 5000 ms, so the 300 ms limit runs out first.
    timed->timeoutMs = 300;
    auto refused = std::make_shared<NetRequest>(server.url("/bytes/1000"));
    refused->setHandler(std::make_shared<RefuseWrite>());
    // The test counts on nothing listening on this port, so the connection itself fails and no
    // HTTP status is ever received.
    auto unreachable = std::make_shared<NetRequest>("http://127.0.0.1:1/");
    for (const auto& request : {aborted, timed, refused, unreachable}) ASSERT_TRUE(runToCompletion(queue, request));

    // Abort from another thread, on a request without a handler.
    auto fromOutside = std::make_shared<NetRequest>(server.url("/endless"));
    std::future<void> done = fromOutside->done.get_future();
    queue.queue_action(fromOutside);
    // The pause lets the transfer get under way, so the abort hits a running request and not a
    // waiting one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fromOutside->abort = 1;
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(fromOutside->status, NetRequestStatus::Aborted);

    EXPECT_EQ(aborted->status, NetRequestStatus::Aborted) << aborted->errorText;
    EXPECT_EQ(timed->status, NetRequestStatus::TimedOut);
    EXPECT_EQ(refused->status, NetRequestStatus::Failed);
    // The status line arrived before the body was refused, so httpStatus is already 200 although
    // the request failed.
    EXPECT_EQ(refused->httpStatus, 200);
    EXPECT_FALSE(refused->errorText.empty());
    EXPECT_EQ(unreachable->status, NetRequestStatus::Failed);
    EXPECT_EQ(unreachable->httpStatus, 0);
    EXPECT_FALSE(unreachable->errorText.empty());

    const std::vector<std::string> recorded = crumbTexts();
    // Compares only the end of each crumb, because the recorded text has more in front of the
    // bracket. The size test comes first since the subtraction would wrap for a crumb shorter than
    // the text.
    auto wasRecorded = [&](const std::string& text) {
        return std::any_of(recorded.begin(), recorded.end(), [&](const std::string& crumb) {
            return crumb.size() >= text.size() && crumb.compare(crumb.size() - text.size(), text.size(), text) == 0;
        });
    };
    EXPECT_TRUE(wasRecorded("] NetQueue: Action aborted: " + aborted->url));
    EXPECT_TRUE(wasRecorded("] NetQueue: Action timed out: " + timed->url));
    EXPECT_TRUE(wasRecorded("] NetQueue: Action failed in handler write: " + refused->url));
    // The 7 is libcurl's code for a failed connection, and the quoted part is the same text the
    // request carries in errorText.
    EXPECT_TRUE(wasRecorded("] NetQueue: Action failed with result \"" + unreachable->errorText + "\" (7) : " +
                            unreachable->url));
}

TEST_F(Queue, RedirectsAreFollowedUpToThirty) {
    NetQueue queue;
    std::string body;
    // Thirty redirects are just within the limit, so this one reaches its final page, while 31 is
    // one too many.
    auto thirty = savingRequest(server.url("/redirect/30"), &body);
    auto tooMany = std::make_shared<NetRequest>(server.url("/redirect/31"));
    auto loop = std::make_shared<NetRequest>(server.url("/loop"));
    for (const auto& request : {thirty, tooMany, loop}) ASSERT_TRUE(runToCompletion(queue, request));
    EXPECT_EQ(thirty->status, NetRequestStatus::Success);
    EXPECT_EQ(body, "redirected");
    EXPECT_EQ(tooMany->status, NetRequestStatus::Failed);
    EXPECT_EQ(loop->status, NetRequestStatus::Failed);
    // The first request plus 30 followed redirects make 31 hits; the next redirect is refused
    // before it is sent.
    EXPECT_EQ(serverStats()["hits"]["/loop"].asInt(), 31);
}

TEST_F(Queue, BodiesArriveWholeDecodedAndWithHeaders) {
    struct Collect : SaveToString {
        using SaveToString::SaveToString;
        // Keeps the latest report, so after the transfer the two fields hold the final one.
        void progress(NetRequest*, std::int64_t now, std::int64_t total) override {
            lastNow = now;
            lastTotal = total;
        }
        std::int64_t lastNow = 0, lastTotal = 0;
    };
    NetQueue queue;
    // The odd 17 bytes keep the body from being a round size, so a short last piece has to be
    // delivered as well.
    const size_t size = 3 * 1000 * 1000 + 17;
    std::string big;
    auto collect = std::make_shared<Collect>(&big);
    auto large = std::make_shared<NetRequest>(server.url("/bytes/" + std::to_string(size)));
    large->setHandler(collect);
    std::string unzipped;
    auto gzipped = savingRequest(server.url("/gzip"), &unzipped);
    auto withHeaders = std::make_shared<NetRequest>(server.url("/headers"));
    for (const auto& request : {large, gzipped, withHeaders}) ASSERT_TRUE(runToCompletion(queue, request));

    ASSERT_EQ(big.size(), size);
    // Byte i of the body is i % 256. The step 4099 leaves 3 when divided by 256, so the expected
    // values go 0, 3, 6 and so on, and a lost or shifted block shows up without checking each
    // byte.
    for (size_t i = 0; i < size; i += 4099) ASSERT_EQ(static_cast<unsigned char>(big[i]), i % 256) << i;
    EXPECT_EQ(collect->lastNow, static_cast<std::int64_t>(size));
    EXPECT_EQ(collect->lastTotal, static_cast<std::int64_t>(size));

    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "compressible text ";
    // The handler receives the decoded text, 200 times 18 characters, while the response headers
    // still name the encoding.
    EXPECT_EQ(unzipped, expected);
    // Header values are stored raw, with the space after the colon and the line ending, so code
    // that reads them has to trim them.
    EXPECT_EQ(gzipped->responseHeaders.at("Content-Encoding"), " gzip\r\n");

    EXPECT_EQ(withHeaders->responseHeaders.at("Retry-After"), " 30\r\n");
    EXPECT_EQ(withHeaders->responseHeaders.at("X-Kind"), " a, b\r\n");
}

TEST_F(Queue, RequestIsSentAsDescribed) {
    NetQueue queue;
    std::string defaultsText;
    auto defaults = savingRequest(server.url("/echo"), &defaultsText);
    std::string customText;
    auto custom = savingRequest(server.url("/echo"), &customText);
    custom->userAgent = "Probe/2";
    // A header with an empty value is left out of the request. The nameless entry is there to show
    // that it does not spoil the others.
    custom->headers = {{"X-One", "1"}, {"X-Empty", ""}, {"", "nameless"}};
    custom->cookies = {{"session", "abc"}, {"theme", "dark"}};
    std::string postText;
    auto post = savingRequest(server.url("/echo"), &postText);
    post->method = NetRequestMethod::Post;
    post->body = std::string(5000, 'p');
    post->setContentType("application/json");
    std::string putText;
    auto put = savingRequest(server.url("/echo"), &putText);
    put->method = NetRequestMethod::Put;
    put->body = "put body";
    std::string deleteText;
    auto del = savingRequest(server.url("/echo"), &deleteText);
    del->method = NetRequestMethod::Delete;
    std::string oddText;
    auto odd = savingRequest(server.url("/echo"), &oddText);
    // A method number outside the known ones is sent as GET.
    odd->method = 9;
    for (const auto& request : {defaults, custom, post, put, del, odd}) ASSERT_TRUE(runToCompletion(queue, request));

    const Json::Value plain = parseJson(defaultsText);
    EXPECT_EQ(plain["method"].asString(), "GET");
    // This user agent is sent when the request sets none; the custom request below replaces it.
    EXPECT_EQ(echoedHeader(plain, "User-Agent"), "OrvalinthLauncher/1.0");
    // The request asks for compression by itself, without a header set by the caller.
    EXPECT_NE(echoedHeader(plain, "Accept-Encoding"), "");
    // With no cookies the header is missing altogether, not sent empty.
    EXPECT_FALSE(echoedHeaderPresent(plain, "Cookie"));

    const Json::Value sent = parseJson(customText);
    EXPECT_EQ(echoedHeader(sent, "User-Agent"), "Probe/2");
    EXPECT_EQ(echoedHeader(sent, "X-One"), "1");
    EXPECT_FALSE(echoedHeaderPresent(sent, "X-Empty"));
    // The cookies are joined into one header in the order in which they were added.
    EXPECT_EQ(echoedHeader(sent, "Cookie"), "session=abc; theme=dark");

    const Json::Value posted = parseJson(postText);
    EXPECT_EQ(posted["method"].asString(), "POST");
    EXPECT_EQ(posted["body"].asString(), std::string(5000, 'p'));
    EXPECT_EQ(echoedHeader(posted, "Content-Type"), "application/json");
    EXPECT_EQ(parseJson(putText)["method"].asString(), "PUT");
    EXPECT_EQ(parseJson(putText)["body"].asString(), "put body");
    EXPECT_EQ(parseJson(deleteText)["method"].asString(), "DELETE");
    EXPECT_EQ(parseJson(oddText)["method"].asString(), "GET");
}

TEST_F(Queue, ResumedDownloadStartsAtItsOffset) {
    NetQueue queue;
    std::string tail;
    auto request = savingRequest(server.url("/bytes/1000"), &tail);
    // Resuming at 990 of 1000 bytes leaves 10, and the first of them is 990 % 256 = 222. Status
    // 206 shows that the server sent a part and not the whole body.
    request->resumeFrom = 990;
    ASSERT_TRUE(runToCompletion(queue, request));
    EXPECT_EQ(request->httpStatus, 206);
    ASSERT_EQ(tail.size(), 10u);
    EXPECT_EQ(static_cast<unsigned char>(tail[0]), 990 % 256);
}

TEST_F(Queue, DestructionWaitsForEveryQueuedRequest) {
    std::vector<std::shared_ptr<NetRequest>> requests;
    std::vector<std::future<void>> futures;
    {
        NetQueue queue;
        // Eight requests exceed the six slots, so the destructor meets waiting requests as well as
        // running ones.
        for (int i = 0; i < 8; ++i) {
            requests.push_back(std::make_shared<NetRequest>(server.url("/hold/100")));
            futures.push_back(requests.back()->done.get_future());
            queue.queue_action(requests.back());
        }
    }
    // The wait is zero because the queue's destructor has returned by now and must have completed
    // all eight.
    for (auto& future : futures) EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    for (const auto& request : requests) EXPECT_EQ(request->status, NetRequestStatus::Success);
}

TEST_F(Queue, CreatorMayLetGoOfItsRequest) {
    NetQueue queue;
    auto request = std::make_shared<NetRequest>(server.url("/hold/100"));
    // The future has to be taken before the move, after which request must no longer be used. It
    // stays valid by itself, while the queue has to keep the request alive until it completes.
    std::future<void> done = request->done.get_future();
    queue.queue_action(std::move(request));
    EXPECT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST_F(Queue, RequeuedCompletedRequestDoesNotEndTheProcess) {
    struct CountFinish : NetHandler {
        int finish(NetRequest* request) override {
            ++calls;
            return NetHandler::finish(request);
        }
        // Atomic because finish runs on the worker thread.
        std::atomic<int> calls{0};
    };
    auto counter = std::make_shared<CountFinish>();
    auto request = std::make_shared<NetRequest>(server.url("/status/200"));
    request->setHandler(counter);
    {
        NetQueue queue;
        ASSERT_TRUE(runToCompletion(queue, request));
        // The done promise is already fulfilled, and setting it a second time would throw. There
        // is nothing new to wait on either, so the end of the scope waits for this second run.
        queue.queue_action(request);
    }
    // Both runs reach finish, so queueing a completed request again repeats the transfer in full.
    EXPECT_EQ(counter->calls.load(), 2);
    EXPECT_EQ(request->status, NetRequestStatus::Success);
}

TEST_F(Queue, WorkerThatCannotStartFailsTheQueuedRequestsAtOnce) {
    NetQueue queue;
    testing::failWorkerStarts(true);
    auto first = std::make_shared<NetRequest>(server.url("/status/200"));
    std::future<void> done = first->done.get_future();
    queue.queue_action(first);
    // Switched back before the first assertion, since a failed ASSERT leaves the test and would
    // keep the switch on for the tests after it.
    testing::failWorkerStarts(false);
    // No worker exists to complete the request, so queue_action itself must have done it before
    // returning; hence the zero wait.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(first->status, NetRequestStatus::Failed);
    EXPECT_EQ(first->httpStatus, -100);
    // The next request tries the worker again.
    auto second = std::make_shared<NetRequest>(server.url("/status/200"));
    ASSERT_TRUE(runToCompletion(queue, second));
    EXPECT_EQ(second->status, NetRequestStatus::Success);
}

TEST_F(Queue, WorkerStartedBeforeTheLibraryRecoversOnceItStarts) {
    CurlWrap::teardown();
    // The queue is made and its worker started while the library is down. The same queue must
    // serve the late request after initialize(), without being built again.
    NetQueue queue;
    auto early = std::make_shared<NetRequest>(server.url("/status/200"));
    ASSERT_TRUE(runToCompletion(queue, early));
    EXPECT_EQ(early->status, NetRequestStatus::Failed);
    // The same value as when the worker cannot start: the request failed before any transfer, so
    // there is no libcurl error text either.
    EXPECT_EQ(early->httpStatus, -100);
    EXPECT_EQ(early->errorText, "");
    ASSERT_TRUE(kelmor::net::initialize());
    auto late = std::make_shared<NetRequest>(server.url("/status/200"));
    ASSERT_TRUE(runToCompletion(queue, late));
    EXPECT_EQ(late->status, NetRequestStatus::Success);
}

TEST_F(Queue, LibraryCleanUpWaitsForTheWorkerAndEndsItsTransfers) {
    NetQueue queue;
    // Left alone, this request would succeed after 3 seconds. Ending as Failed shows that the
    // clean-up cut it off.
    auto running = std::make_shared<NetRequest>(server.url("/hold/3000"));
    std::future<void> done = running->done.get_future();
    queue.queue_action(running);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the transfer is under way
    CurlWrap::teardown();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(running->status, NetRequestStatus::Failed);
    // The library is still down, so a new request must fail promptly and not wait for a restart.
    auto afterwards = std::make_shared<NetRequest>(server.url("/status/200"));
    ASSERT_TRUE(runToCompletion(queue, afterwards));
    EXPECT_EQ(afterwards->status, NetRequestStatus::Failed);
    ASSERT_TRUE(kelmor::net::initialize());
    auto restarted = std::make_shared<NetRequest>(server.url("/status/200"));
    ASSERT_TRUE(runToCompletion(queue, restarted));
    EXPECT_EQ(restarted->status, NetRequestStatus::Success);
}

TEST_F(Queue, LibraryCleanUpDuringAStartStillEndsTheRunningTransfers) {
    // Declared before the queue: its worker logs through the handler below until it is joined.
    const std::string next = server.url("/status/201");
    std::thread cleaner;
    std::atomic<bool> armed{true};
    NetQueue queue;
    auto running = std::make_shared<NetRequest>(server.url("/hold/3000"));
    std::future<void> runningDone = running->done.get_future();
    queue.queue_action(running);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the transfer is under way

    // The clean-up begins while the worker is starting the next request, after its check for
    // a library that has gone away and before it drives the running transfer again.
    logging::setLogHandler([&](std::string_view line) {
        // The exchange lets the clean-up begin only once, even if the line is logged again.
        if (line.ends_with("NetQueue: Starting net action " + next) && armed.exchange(false)) {
            // The clean-up needs a thread of its own: it waits for the worker, and this handler
            // runs on the worker. The loop below then holds the worker until the handle reads 0,
            // so it goes on with the library already gone.
            cleaner = std::thread([] { CurlWrap::teardown(); });
            while (CurlWrap::handle.load() != 0) std::this_thread::yield();
        }
    });
    auto unstarted = std::make_shared<NetRequest>(next);
    // The outcome is stored and asserted later. A failed ASSERT here would leave the test with
    // cleaner still joinable, and destroying such a thread ends the process.
    const bool unstartedEnded = runToCompletion(queue, unstarted, std::chrono::seconds(10));
    // Nothing else is queued, so a worker that went idle here would leave it hanging.
    const std::future_status ended = runningDone.wait_for(std::chrono::seconds(5));
    // Not joinable when the handler never saw its line, and joining then would throw.
    if (cleaner.joinable()) cleaner.join();
    ASSERT_TRUE(unstartedEnded);
    EXPECT_EQ(unstarted->status, NetRequestStatus::Failed);
    ASSERT_EQ(ended, std::future_status::ready);
    EXPECT_EQ(running->status, NetRequestStatus::Failed);
    ASSERT_TRUE(kelmor::net::initialize());
}

TEST_F(Queue, QueueThatNeverGotARequestIsDestroyedAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    { NetQueue queue; }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // No worker line appears, because the thread is started by the first request and not by the
    // constructor. Shutdown therefore has nothing to wait for.
    EXPECT_EQ(lines("NetQueue: "),
              (std::vector<std::string>{"NetQueue: Setting up.", "NetQueue: Initiating shutdown."}));
}

TEST_F(Queue, LifecycleIsLoggedFromSetUpToShutdown) {
    {
        NetQueue queue;
        ASSERT_TRUE(runToCompletion(queue, std::make_shared<NetRequest>(server.url("/status/200"))));
    }
    const std::vector<std::string> expected = {
        "NetQueue: Setting up.",
        "NetQueue: worker thread started.",
        "NetQueue: Starting net action " + server.url("/status/200"),
        "NetQueue: Primary ip: 127.0.0.1, Url: 127.0.0.1",
        "NetQueue: Action finished: " + server.url("/status/200"),
        "NetQueue: Initiating shutdown.",
        "NetQueue: Waiting for worker thread to finish...",
        "NetQueue: Worker thread shutting down.",
        "NetQueue: Done.",
    };
    // Compared after the scope has closed, when the destructor has joined the worker and no more
    // lines can come. The order is fixed because a single request runs and is complete before the
    // shutdown begins.
    EXPECT_EQ(lines("NetQueue: "), expected);
    // A successful request without a handler leaves no crumb of its own; the "Action finalized"
    // crumbs in the first test come from requests whose handler decided.
    EXPECT_EQ(crumbs("NetQueue: "), (std::vector<std::string>{"NetQueue: worker thread started."}));
}

}  // namespace
}  // namespace kelmor::net::test
