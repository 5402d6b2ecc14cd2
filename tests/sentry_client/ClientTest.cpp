// The error client against the loopback store receiver: what goes on the wire, how answers
// steer it, and that a disabled client never makes a request.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include <json/writer.h>

#include "common/src/net/NetInit.h"
#include "common/src/utils/SentryClient.h"
#include "tests/fixtures/log_capture.h"
#include "tests/sentry_client/StoreReceiver.h"

namespace sentry {
namespace {

using namespace std::chrono_literals;

// Upper limit for waiting on uploads that should finish; a passing test goes on as soon as they
// have.
constexpr auto uploadWait = 10s;

class SentryClientTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no client is used without the
    // network library.
    void SetUp() override { ASSERT_TRUE(kelmor::net::initialize()); }

    // A client posting to the receiver, as the process's client would post to the service.
    std::unique_ptr<SentryClient> clientFor(const test::StoreReceiver& receiver) {
        return std::make_unique<SentryClient>("http", test::receiverKey, receiver.host(), test::receiverProject);
    }

    // The three constructor arguments come back as level, category and type, which the first test
    // checks on the wire.
    static details::SentryBreadCrumb crumb(const std::string& text) {
        details::SentryBreadCrumb made("info", "network", "default");
        made.message = text;
        return made;
    }

    // The one request received, checked by the receiver; its event body.
    static Json::Value onlyEvent(const test::StoreReceiver& receiver) {
        // EXPECT is used because gtest's ASSERT macros need a function returning void. With no
        // request the result is a null JSON value, so the caller's checks fail without indexing
        // into an empty list.
        const auto requests = receiver.requests();
        EXPECT_EQ(requests.size(), 1u);
        if (requests.empty()) return {};
        EXPECT_EQ(requests[0]["problems"].size(), 0u) << requests[0]["problems"].toStyledString();
        return requests[0]["body"];
    }

    // As a fixture member it outlives the clients and receivers local to a test body, so lines
    // logged during their destruction are still captured.
    kelmor_test::LogCapture log;
};

TEST_F(SentryClientTest, EventGoesOnTheWireInTheStoreForm) {
    test::StoreReceiver receiver;
    ASSERT_TRUE(receiver.running());
    auto client = clientFor(receiver);
    client->setup("launcher-bootstrap@123");
    for (int i = 1; i <= 3; ++i) client->addBreadCrumb(crumb("step #" + std::to_string(i)));
    // The record head is taken apart: "main(50)" becomes the culprit, and the message is that
    // culprit followed by the text after the bracket.
    client->captureError("[Error: main(50)] x failed");
    ASSERT_TRUE(client->flush(uploadWait));

    const Json::Value event = onlyEvent(receiver);
    EXPECT_EQ(event["culprit"].asString(), "main(50)");
    EXPECT_EQ(event["message"].asString(), "main(50) x failed");
    EXPECT_EQ(event["release"].asString(), "launcher-bootstrap@123");
    const Json::Value& values = event["breadcrumbs"]["values"];
    // Fatal on a mismatch, since the lines below index into the array; the breadcrumbs are
    // expected oldest first.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0]["message"].asString(), "step #1");
    EXPECT_EQ(values[2]["message"].asString(), "step #3");
    EXPECT_EQ(values[0]["category"].asString(), "network");
    EXPECT_EQ(values[0]["level"].asString(), "info");
    EXPECT_EQ(values[0]["type"].asString(), "default");
    // A correct answer is read without complaint.
    EXPECT_TRUE(log.withMessage("Deserialization failed").empty());
}

// The cap is 300 and the oldest breadcrumbs go first: of 305 added, #1 to #5 are dropped and #6 to
// #305 stay. Sending an event does not use them up, so the second and third events both carry the
// same 300.
TEST_F(SentryClientTest, BreadcrumbsAccumulateAcrossEventsUpToTheCap) {
    test::StoreReceiver receiver;
    ASSERT_TRUE(receiver.running());
    auto client = clientFor(receiver);
    // Captured before any breadcrumb exists. The 305 added below come before the flush, yet must
    // not show up in this event, so its content is fixed at the time of capture.
    client->captureError("[Error: a(1)] without breadcrumbs");
    for (int i = 1; i <= 305; ++i) client->addBreadCrumb(crumb("crumb #" + std::to_string(i)));
    client->captureError("[Error: a(2)] first");
    client->captureError("[Error: a(3)] second");
    ASSERT_TRUE(client->flush(uploadWait));

    // Kept in a local because bodyOf returns references into it. The size check that follows is
    // fatal, which also makes the fallback to requests[0] valid.
    const auto requests = receiver.requests();
    ASSERT_EQ(requests.size(), 3u);
    std::set<std::string> ids;
    for (const Json::Value& request : requests) {
        EXPECT_EQ(request["problems"].size(), 0u) << request["problems"].toStyledString();
        ids.insert(request["body"]["event_id"].asString());
    }
    // A set drops duplicates, so three entries mean that the three event ids differ.
    EXPECT_EQ(ids.size(), 3u);
    // Uploads run side by side on the client's queue, so they may arrive in any order.
    const auto bodyOf = [&](const std::string& text) -> const Json::Value& {
        // The search texts "without breadcrumbs", "first" and "second" each occur in just one
        // message, so the first match is the right event.
        for (const Json::Value& request : requests) {
            if (request["body"]["message"].asString().find(text) != std::string::npos) return request["body"];
        }
        ADD_FAILURE() << "no event holds " << text;
        return requests[0]["body"];
    };
    // With none recorded the document leaves breadcrumbs out altogether.
    EXPECT_FALSE(bodyOf("without breadcrumbs").isMember("breadcrumbs"));
    for (const char* text : {"first", "second"}) {
        const Json::Value& values = bodyOf(text)["breadcrumbs"]["values"];
        ASSERT_EQ(values.size(), 300u);
        EXPECT_EQ(values[0]["message"].asString(), "crumb #6");
        EXPECT_EQ(values[299]["message"].asString(), "crumb #305");
    }
}

TEST_F(SentryClientTest, BlacklistedTextNeverLeaves) {
    test::StoreReceiver receiver;
    ASSERT_TRUE(receiver.running());
    auto client = clientFor(receiver);
    // Registered before anything is recorded, so both the breadcrumb and the event text below are
    // subject to it.
    client->blacklist("/home/alice");
    client->addBreadCrumb(crumb("opened /home/alice/notes"));
    client->captureError("[Error: /home/alice(7)] cannot read /home/alice/x");
    ASSERT_TRUE(client->flush(uploadWait));

    const Json::Value event = onlyEvent(receiver);
    EXPECT_EQ(event["culprit"].asString(), "...(7)");
    EXPECT_EQ(event["message"].asString(), "...(7) cannot read .../x");
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"].asString(), "opened .../notes");
    // Searching the whole serialised event also catches the name in fields that are not checked
    // one by one above.
    Json::StreamWriterBuilder writer;
    EXPECT_EQ(Json::writeString(writer, event).find("alice"), std::string::npos);
}

TEST_F(SentryClientTest, RateLimitAnswerDropsLaterEvents) {
    struct Case {
        std::string answer;
        std::int64_t seconds;
    };
    // A time of 2.6 becomes 3 seconds and 1e999, too large for a double, is cut to 86400, one day.
    // A header spelled "Retry-After" is not recognised, so like a missing one it gives the default
    // of 60.
    const Case cases[] = {
        {R"({"status": 429, "headers": {"retry-after": "30"}})", 30},
        {R"({"status": 503, "headers": {"retry-after": "2.6"}})", 3},
        {R"({"status": 429, "headers": {"Retry-After": "30"}})", 60},
        {R"({"status": 429, "headers": {"retry-after": "1e999"}})", 86400},
        {R"({"status": 503})", 60},
    };
    for (const Case& c : cases) {
        // Each case gets its own receiver and client, so the silence from one answer cannot affect
        // the next.
        test::StoreReceiver receiver({c.answer});
        ASSERT_TRUE(receiver.running());
        auto client = clientFor(receiver);
        client->captureError("[Error: a(1)] limited");
        // The answer must have been handled before the next capture; otherwise the second event
        // could be queued before the silence begins.
        ASSERT_TRUE(client->flush(uploadWait));
        // Rounded up to whole seconds; a slow machine may have used up one by now.
        const std::int64_t left = client->backoffState().getRemainingBackoffInSeconds();
        EXPECT_LE(left, c.seconds) << c.answer;
        EXPECT_GE(left, c.seconds - 1) << c.answer;

        client->captureError("[Error: a(2)] dropped while silenced");
        client->addBreadCrumb(crumb("still kept"));
        client.reset();  // waits for anything it queued
        // Checked after the client is gone, when nothing can still be on its way: only the event
        // that drew the rate limit arrived.
        EXPECT_EQ(receiver.requests().size(), 1u) << c.answer;
    }
}

TEST_F(SentryClientTest, AnswersThatFailOnlyLog) {
    // The answers are used up one per request: a 413, then a success with an extra key, then a
    // 500.
    test::StoreReceiver receiver({R"({"status": 413})", R"({"extra": true})", R"({"status": 500})"});
    ASSERT_TRUE(receiver.running());
    auto client = clientFor(receiver);
    // One at a time, so that the answers meet the events in order.
    client->captureError("[Error: a(1)] too large");
    ASSERT_TRUE(client->flush(uploadWait));
    client->captureError("[Error: a(2)] answered with an unknown key");
    ASSERT_TRUE(client->flush(uploadWait));
    client->captureError("[Error: a(3)] server error");
    ASSERT_TRUE(client->flush(uploadWait));

    EXPECT_EQ(log.withMessage("Payload too large response.").size(), 1u);
    bool warned = false;
    // rfind with position 0 tests for a prefix, so the unknown key has to be logged as a warning
    // and not as an error.
    for (const std::string& line : log.lines())
        warned = warned || (line.rfind("[Warning: ", 0) == 0 && line.find("Unknown key") != std::string::npos);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(log.withMessage("Deserialization failed").empty());
    // The transfer's error text may or may not be present after the status. Adding the two counts
    // accepts either form, but only one such line in total.
    EXPECT_EQ(log.withMessage("500 ").size() + log.withMessage("500 The requested URL returned error: 500").size(), 1u);
    // Neither 413 nor 500 starts a silence, which is why all three events could go out.
    EXPECT_FALSE(client->backoffState().shouldBackoff());
    // The failures make no events of their own.
    EXPECT_EQ(receiver.requests().size(), 3u);
}

TEST_F(SentryClientTest, DisabledClientNeverPostsButKeepsBreadcrumbs) {
    test::StoreReceiver receiver;
    ASSERT_TRUE(receiver.running());
    const std::string parts[4] = {"http", test::receiverKey, receiver.host(), test::receiverProject};
    // Each turn leaves out one of the four parts and keeps the other three; with empty at 2, for
    // example, only the host is missing.
    for (int empty = 0; empty < 4; ++empty) {
        std::string value[4];
        for (int i = 0; i < 4; ++i) value[i] = i == empty ? "" : parts[i];
        auto client = std::make_unique<SentryClient>(value[0], value[1], value[2], value[3]);
        EXPECT_FALSE(client->configuration().enabled);
        client->addBreadCrumb(crumb("kept"));
        client->captureError("[Error: a(1)] never sent");
        // Being disabled affects sending only: the breadcrumb is recorded, and is still there
        // after captureError.
        EXPECT_EQ(client->currentEvent().breadcrumbs.get().at("values").size(), 1u);
        client.reset();  // would wait for a queued upload
    }
    EXPECT_TRUE(receiver.requests().empty());
}

TEST_F(SentryClientTest, StoppedClientDropsEventsAndAbortsStalledUploads) {
    // The receiver holds back its answer, so the upload stays in flight until the client aborts
    // it.
    test::StoreReceiver receiver({R"({"hold": 30})"});
    ASSERT_TRUE(receiver.running());
    auto client = clientFor(receiver);
    client->captureError("[Error: a(1)] stalled");
    // Waits until the request has reached the receiver, so that stop meets a running upload and
    // not one still waiting to start.
    ASSERT_EQ(receiver.waitForRequests(1, uploadWait).size(), 1u);
    // The upload is still held after 100 ms, so flush gives up and reports false without ending
    // it.
    EXPECT_FALSE(client->flush(100ms));

    const auto started = std::chrono::steady_clock::now();
    client->stop(200ms);
    // Well within the upload's own 20-second limit and the receiver's 30-second hold.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // After stop an event is dropped without a request, while breadcrumbs are still recorded, as
    // in a disabled client.
    client->captureError("[Error: a(2)] after the stop");
    client->addBreadCrumb(crumb("kept after the stop"));
    EXPECT_EQ(client->currentEvent().breadcrumbs.get().at("values").size(), 1u);
    client.reset();
    EXPECT_EQ(receiver.requests().size(), 1u);
}

}  // namespace
}  // namespace sentry
