// How one upload's answer is handled, driven directly with requests in their completed state.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/src/net/NetRequest.h"
#include "common/src/utils/SentryHandler.h"
#include "tests/fixtures/log_capture.h"

namespace sentry::details {
namespace {

using kelmor::net::NetRequest;
namespace Status = kelmor::net::NetRequestStatus;

// Nothing is queued or sent here: the tests set the request's fields and call write and finish
// themselves, in the order an upload would.
class SentryHandlerTest : public ::testing::Test {
protected:
    // Feeds `body` through write and returns what finish decides.
    int complete(std::uint32_t status, std::int32_t httpStatus, const std::string& body = {}) {
        request.status = status;
        request.httpStatus = httpStatus;
        // An empty body skips write altogether, like an answer that carries no data.
        if (!body.empty()) handler.write(&request, body.data(), body.size());
        return handler.finish(&request);
    }

    kelmor_test::LogCapture log;
    // The handler keeps a pointer to this object, so it must be declared before the handler:
    // members are destroyed in reverse order.
    Backoff backoff;
    SentryHandler handler{&backoff};
    NetRequest request{"http://127.0.0.1:1/api/1/store/"};
};

TEST_F(SentryHandlerTest, StoreAnswerIsReadStrictly) {
    // finish returns 0 for an accepted answer, and a well-formed one leaves no line in the log.
    EXPECT_EQ(complete(Status::Success, 200, R"({"id": "0123456789abcdef0123456789abcdef"})"), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SentryHandlerTest, UnknownKeyInTheAnswerOnlyWarns) {
    // The extra key does not change the result, which stays 0; its only effect is the single
    // warning checked below.
    EXPECT_EQ(complete(Status::Success, 200, R"({"id": "abc", "extra": 1})"), 0);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[Warning: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Unknown key"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Deserializing account response"), std::string::npos) << lines[0];
}

TEST_F(SentryHandlerTest, UnreadableAnswerFails) {
    // One body is not JSON at all; the other is valid JSON, but its id is a number where text is
    // expected. Both must fail in the same way.
    for (const std::string& body : {std::string("not json"), std::string(R"({"id": 5})")}) {
        kelmor_test::LogCapture capture;
        // write appends to the handler's response, so reusing one handler would join the second
        // body to the first.
        SentryHandler fresh(&backoff);
        request.status = Status::Success;
        fresh.write(&request, body.data(), body.size());
        EXPECT_EQ(fresh.finish(&request), 1) << body;
        EXPECT_EQ(capture.withMessage("Deserialization failed").size(), 1u) << body;
        EXPECT_EQ(capture.lines().front().rfind("[Error: ", 0), 0u) << body;
    }
}

TEST_F(SentryHandlerTest, RateLimitAnswersSilenceTheClient) {
    for (const std::int32_t httpStatus : {429, 503}) {
        kelmor_test::LogCapture capture;
        // Clears the silence left by the previous status, so that each one has to start it by
        // itself.
        backoff.reset();
        request.responseHeaders = {{"retry-after", " 2.6\r\n"}};
        EXPECT_EQ(complete(Status::Failed, httpStatus), 1);
        EXPECT_TRUE(backoff.shouldBackoff());
        // 2.6 is rounded to 3, and the log line below must name the same rounded number.
        EXPECT_EQ(backoff.getRemainingBackoffInSeconds(), 3);
        const std::string expected = "Rate limiting activated (" + std::to_string(httpStatus) +
                                     "). Instructed to back off for 3 seconds.";
        ASSERT_EQ(capture.withMessage(expected).size(), 1u) << httpStatus;
        EXPECT_EQ(capture.withMessage(expected)[0].rfind("[Info: ", 0), 0u);
    }
}

TEST_F(SentryHandlerTest, RateLimitWithoutReadableTimeWaitsAMinute) {
    // The header name is matched in lower case only, so this 30 is ignored and the default of 60
    // applies.
    request.responseHeaders = {{"Retry-After", " 30\r\n"}};
    EXPECT_EQ(complete(Status::Failed, 429), 1);
    EXPECT_EQ(backoff.getRemainingBackoffInSeconds(), 60);
    EXPECT_EQ(log.withMessage("Rate limiting activated (429). Instructed to back off for 60 seconds.").size(), 1u);
}

TEST_F(SentryHandlerTest, OtherFailuresAreLoggedAndNeverRetried) {
    EXPECT_EQ(complete(Status::Failed, 413), 1);
    EXPECT_EQ(log.withMessage("Payload too large response.").size(), 1u);

    request.errorText = "Couldn't connect to server";
    // HTTP status 0 stands for a transfer that got no answer. The line is built from the status, a
    // blank and the error text.
    EXPECT_EQ(complete(Status::Failed, 0), 1);
    EXPECT_EQ(log.withMessage("0 Couldn't connect to server").size(), 1u);

    // Without this the connection error would be repeated in the next line. With no text, the line
    // is "500 " and keeps its trailing blank.
    request.errorText.clear();
    EXPECT_EQ(complete(Status::Failed, 500), 1);
    EXPECT_EQ(log.withMessage("500 ").size(), 1u);
    EXPECT_FALSE(backoff.shouldBackoff());
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("[Error: ", 0), 0u) << line;
}

TEST_F(SentryHandlerTest, WriteAbortsOnlyWhileSilenced) {
    handler.write(&request, "ab", 2);
    EXPECT_EQ(request.abort.load(), 0u);
    backoff.setBackOff(10);
    // While silenced, write returns 0 and sets the request's abort flag, but it still stores the
    // bytes first: the response ends up as "abcd", not "ab".
    EXPECT_EQ(handler.write(&request, "cd", 2), 0);
    EXPECT_EQ(request.abort.load(), 1u);
    EXPECT_EQ(handler.response, "abcd");
}

}  // namespace
}  // namespace sentry::details
