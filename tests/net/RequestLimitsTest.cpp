// Servers that never finish: every request ends by itself through its connection limit or its
// total limit, here set small so that the cases run quickly.
#include <future>
#include <vector>

#include "tests/fixtures/unanswered_port.h"
#include "tests/net/NetTestSupport.h"

namespace kelmor::net::test {
namespace {

using RequestLimits = LoopbackTest;
using fixtures::UnansweredPort;

constexpr std::int64_t kSmallConnectMs = 300;
constexpr std::int64_t kSmallTotalMs = 500;

TEST_F(RequestLimits, EveryServerThatNeverFinishesEndsAsTimedOut) {
    UnansweredPort dropped(UnansweredPort::Mode::Dropped);
    UnansweredPort silent(UnansweredPort::Mode::Silent);
    ASSERT_TRUE(dropped.ok() && silent.ok());
    const struct {
        const char* name;
        std::string url;
        std::int64_t connectMs;
        std::int64_t totalMs;  // 0: none, as for a download
    } cases[] = {
        {"connection attempts dropped", dropped.url("/"), kSmallConnectMs, 0},
        {"TLS handshake never answered", silent.url("/", "https"), kSmallConnectMs, 0},
        {"TLS handshake never answered after a redirect to https",
         server.url("/to?url=" + silent.url("/", "https")), kSmallConnectMs, 0},
        {"connected, never answered", silent.url("/"), limits::connectMs, kSmallTotalMs},
        // About 33 bytes a second of a body announced as a megabyte: above the low-speed rule.
        {"endless trickle", server.url("/slow?interval=0.03"), limits::connectMs, kSmallTotalMs},
    };
    NetQueue queue;
    std::vector<std::shared_ptr<NetRequest>> requests;
    std::vector<std::future<void>> done;
    for (const auto& c : cases) {
        auto request = std::make_shared<NetRequest>(c.url);
        request->connectTimeoutMs = c.connectMs;
        request->timeoutMs = c.totalMs;
        done.push_back(request->done.get_future());
        requests.push_back(request);
        queue.queue_action(request);
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Far beyond the limits, far below what the network would take by itself.
        const bool ended = done[i].wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(ended);
        if (!ended) {
            requests[i]->abort = 1;  // so that the queue can be destroyed
            continue;
        }
        EXPECT_EQ(requests[i]->status, NetRequestStatus::TimedOut) << requests[i]->errorText;
        EXPECT_EQ(crumbs("NetQueue: Action timed out: " + requests[i]->url).size(), 1u);
    }
}

}  // namespace
}  // namespace kelmor::net::test
