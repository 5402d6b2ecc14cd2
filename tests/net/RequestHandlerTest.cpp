// The request record and the handlers on their own, without a transfer.
#include <gtest/gtest.h>

#include "common/src/net/CurlCallbacks.h"
#include "common/src/net/NetHandler.h"
#include "common/src/net/NetRequest.h"
#include "common/src/net/NetRequestInternal.h"
#include "common/src/net/SaveToString.h"

namespace kelmor::net {
namespace {

TEST(NetRequest, FreshRequestHasTheDocumentedDefaults) {
    NetRequest request("http://example.invalid/");
    EXPECT_EQ(request.url, "http://example.invalid/");
    EXPECT_EQ(request.userAgent, "OrvalinthLauncher/1.0");
    EXPECT_EQ(request.method, NetRequestMethod::Get);
    EXPECT_EQ(request.status, NetRequestStatus::Pending);
    EXPECT_EQ(request.httpStatus, -100);
    EXPECT_EQ(request.abort.load(), 0u);
    EXPECT_EQ(request.timeoutMs, 0);
    EXPECT_EQ(request.connectTimeoutMs, limits::connectMs);
    EXPECT_EQ(request.resumeFrom, 0);
    EXPECT_EQ(request.getHandler(), nullptr);
}

TEST(NetRequest, ContentTypeIsReplacedAndUnsendableHeadersAreNotPrinted) {
    NetRequest request("http://h/");
    request.setContentType("text/plain");
    request.setContentType("application/json");
    request.headers["X-Empty"] = "";
    request.headers[""] = "orphan value";
    request.headers["A-First"] = "1";
    request.body = "payload";
    EXPECT_EQ(request.headers.count("Content-Type"), 1u);
    EXPECT_EQ(request.debugGetRequestString(), "A-First:1\nContent-Type:application/json\n\npayload");
}

TEST(NetRequest, SetHandlerReleasesThePreviousHandler) {
    NetRequest request("http://h/");
    auto first = std::make_shared<NetHandler>();
    std::weak_ptr<NetHandler> watch = first;
    request.setHandler(std::move(first));
    request.setHandler(std::make_shared<NetHandler>());
    EXPECT_TRUE(watch.expired());
}

struct CountingRetry : RetryHandler {
    using RetryHandler::RetryHandler;
    void reset() override { ++resets; }
    int resets = 0;
};

TEST(RetryHandler, GrantsItsRetriesThenFails) {
    NetRequest request("http://h/");
    request.status = NetRequestStatus::Failed;
    CountingRetry handler(0, 2);
    EXPECT_EQ(handler.finish(&request), 2);
    EXPECT_EQ(handler.finish(&request), 2);
    EXPECT_EQ(handler.finish(&request), 1);
    EXPECT_EQ(handler.resets, 2);
    EXPECT_EQ(handler.retries, 2);

    request.status = NetRequestStatus::Success;
    CountingRetry fresh(0, 2);
    EXPECT_EQ(fresh.finish(&request), 0);
    EXPECT_EQ(fresh.resets, 0);
}

TEST(NetHandler, DefaultFinishFollowsTheTransferStatus) {
    NetRequest request("http://h/");
    NetHandler handler;
    for (std::uint32_t status : {NetRequestStatus::Failed, NetRequestStatus::TimedOut, NetRequestStatus::Aborted,
                                 NetRequestStatus::Pending}) {
        request.status = status;
        EXPECT_EQ(handler.finish(&request), 1) << status;
    }
    request.status = NetRequestStatus::Success;
    EXPECT_EQ(handler.finish(&request), 0);
    EXPECT_EQ(handler.write(&request, "x", 1), 0);
}

TEST(SaveToString, AppendsPiecesAndStartsAfreshOnReset) {
    std::string target;
    SaveToString handler(&target);
    NetRequest request("http://h/");
    handler.write(&request, "ab", 2);
    handler.write(&request, "cd", 2);
    EXPECT_EQ(target, "abcd");
    handler.reset();
    EXPECT_EQ(target, "");
}

TEST(SaveToString, RefusesThePieceThatWouldPassItsLimit) {
    std::string target;
    SaveToString handler(&target);
    handler.maxBytes = 5;
    NetRequest request("http://h/");
    EXPECT_EQ(handler.write(&request, "abcd", 4), 0);
    EXPECT_EQ(handler.write(&request, "e", 1), 0);
    EXPECT_NE(handler.write(&request, "f", 1), 0);
    EXPECT_EQ(target, "abcde");
}

TEST(CurlCallbacks, HostIsTakenWithoutUserAndPort) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.com/path", "example.com"},
        {"https://user@example.com:8443/x", "example.com"},
        {"https://user:secret@example.com/x", "user"},  // user information with a colon is not recognised
        {"https://127.0.0.1:1234", "127.0.0.1"},
        {"HTTPS://example.com/", ""},
        {"ftp://example.com/", ""},
        {"example.com/path", ""},
        {"http://a@b@c/x", "c"},
        {"http://user@/x", "user@"},
        {"http://@host/", "@host"},
        {"http://host", "host"},
        {"http://", ""},
        {"http://host/a\nb", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(getHost(url), host) << url;
}

TEST(CurlCallbacks, HeaderLinesKeepTheirBlankAndLineEnd) {
    NetRequestInternal record(std::make_shared<NetRequest>("http://h/"));
    auto feed = [&](std::string line) { return header_callback(line.data(), 1, line.size(), &record); };
    EXPECT_EQ(feed("HTTP/1.1 302 Found\r\n"), 20u);
    feed("Retry-After: 30\r\n");
    feed("X-Odd:novalue\r\n");
    feed("Location: /a\r\n");
    feed("Location: /b\r\n");
    feed("\r\n");
    const auto& headers = record.request->responseHeaders;
    EXPECT_EQ(headers.at("Retry-After"), " 30\r\n");
    EXPECT_EQ(headers.at("Location"), " /b\r\n");
    EXPECT_EQ(headers.count("X-Odd"), 0u);
    EXPECT_EQ(headers.size(), 2u);
    EXPECT_EQ(header_callback(nullptr, 1, 0, &record), 0u);
}

TEST(CurlCallbacks, UploadIsHandedOverInPiecesUntilTheBodyEnds) {
    NetRequestInternal record(std::make_shared<NetRequest>("http://h/"));
    record.request->body = "0123456789";
    char buffer[4];
    std::string sent;
    size_t n;
    while ((n = data_out_callback(buffer, 1, sizeof buffer, &record)) > 0) sent.append(buffer, n);
    EXPECT_EQ(sent, "0123456789");
    EXPECT_EQ(record.uploadOffset, 10u);
}

TEST(CurlCallbacks, AbortFlagStopsTheTransferAtTheNextProgressReport) {
    struct Recorder : NetHandler {
        void progress(NetRequest*, std::int64_t now, std::int64_t total) override {
            lastNow = now;
            lastTotal = total;
        }
        std::int64_t lastNow = -1, lastTotal = -1;
    };
    auto recorder = std::make_shared<Recorder>();
    NetRequestInternal record(std::make_shared<NetRequest>("http://h/"));
    record.request->setHandler(recorder);
    EXPECT_EQ(progress_callback(&record, 100, 40, 10, 5), 0);
    EXPECT_EQ(recorder->lastNow, 45);
    EXPECT_EQ(recorder->lastTotal, 110);
    record.request->abort = 1;
    EXPECT_EQ(progress_callback(&record, 100, 50, 0, 0), 1);
    EXPECT_EQ(recorder->lastNow, 45);
}

TEST(CurlCallbacks, RefusedWriteMakesTheTransferFail) {
    struct Refusing : NetHandler {
        int write(NetRequest*, const char*, size_t) override { return 7; }
    };
    NetRequestInternal record(std::make_shared<NetRequest>("http://h/"));
    char data[] = "abc";
    EXPECT_EQ(data_in_callback(data, 1, 3, &record), 3u);  // no handler: dropped, accepted
    record.request->setHandler(std::make_shared<Refusing>());
    EXPECT_EQ(data_in_callback(data, 1, 3, &record), 0u);
    EXPECT_EQ(data_in_callback(data, 1, 3, nullptr), 0u);
}

}  // namespace
}  // namespace kelmor::net
