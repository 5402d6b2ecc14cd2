// A transfer that trickles below 30 bytes per second for a minute ends as timed out.
#include "tests/net/NetTestSupport.h"

namespace kelmor::net::test {
namespace {

using LowSpeed = LoopbackTest;

TEST_F(LowSpeed, TrickleBelowTheLimitForAMinuteTimesOut) {
    NetQueue queue;
    // No handler: a handler's finish would decide the final status itself.
    auto request = std::make_shared<NetRequest>(server.url("/slow?interval=0.5"));
    ASSERT_TRUE(runToCompletion(queue, request, std::chrono::seconds(100)));
    EXPECT_EQ(request->status, NetRequestStatus::TimedOut);
    EXPECT_EQ(request->httpStatus, 200);
    EXPECT_EQ(crumbs("NetQueue: Action timed out: "),
              (std::vector<std::string>{"NetQueue: Action timed out: " + request->url}));
}

}  // namespace
}  // namespace kelmor::net::test
