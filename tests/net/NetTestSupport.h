#pragma once
// Shared pieces of the network tests: a started library, a loopback server, and a way to run
// one request to completion with a time bound.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/net/NetRequest.h"
#include "common/src/net/SaveToString.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/sentry_events/RecordCapture.h"

namespace kelmor::net::test {

inline void clearProxyVariables() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                             "no_proxy", "NO_PROXY"})
        ::unsetenv(name);
}

// Queues the request and waits for its completion; false when it did not complete in time.
inline bool runToCompletion(NetQueue& queue, const std::shared_ptr<NetRequest>& request,
                            std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::future<void> done = request->done.get_future();
    queue.queue_action(request);
    return done.wait_for(limit) == std::future_status::ready;
}

// A request whose body lands in `body`.
inline std::shared_ptr<NetRequest> savingRequest(const std::string& url, std::string* body, int maxRetries = 0) {
    auto request = std::make_shared<NetRequest>(url);
    request->setHandler(std::make_shared<SaveToString>(body, 0, maxRetries));
    return request;
}

inline Json::Value parseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

// The value of a request header as the echo path saw it; empty when it was not sent.
inline std::string echoedHeader(const Json::Value& echo, const std::string& name) {
    for (const Json::Value& pair : echo["headers"])
        if (pair[0].asString() == name) return pair[1].asString();
    return {};
}

inline bool echoedHeaderPresent(const Json::Value& echo, const std::string& name) {
    for (const Json::Value& pair : echo["headers"])
        if (pair[0].asString() == name) return true;
    return false;
}

// Messages the queue recorded (breadcrumbs or log lines) that begin with `start`.
inline std::vector<std::string> recordedTexts(const std::vector<std::string>& texts, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& text : texts) {
        const size_t head = text.find(")] ");
        if (head != std::string::npos && text.compare(head + 3, start.size(), start) == 0)
            found.push_back(text.substr(head + 3));
    }
    return found;
}

// A loopback server plus the capture of every breadcrumb, event and log line.
class LoopbackTest : public sentry::test::RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        clearProxyVariables();
        ASSERT_TRUE(kelmor::net::initialize());
        ASSERT_TRUE(server.running()) << "the loopback server did not start";
    }

    // The server's statistics (max_active, order, hits), fetched with a queue of its own.
    Json::Value serverStats() {
        std::string body;
        NetQueue statsQueue;
        EXPECT_TRUE(runToCompletion(statsQueue, savingRequest(server.url("/stats"), &body)));
        return parseJson(body);
    }

    std::vector<std::string> crumbTexts() {
        std::lock_guard<std::mutex> lock(sink->mutex);
        std::vector<std::string> texts;
        for (const auto& crumb : sink->crumbs) texts.push_back(crumb.message.get());
        return texts;
    }
    std::vector<std::string> crumbs(const std::string& start) { return recordedTexts(crumbTexts(), start); }
    std::vector<std::string> lines(const std::string& start) {
        std::lock_guard<std::mutex> lock(sink->mutex);
        return recordedTexts(sink->lines, start);
    }

    kelmor::testing::LoopbackServer server;
};

}  // namespace kelmor::net::test
