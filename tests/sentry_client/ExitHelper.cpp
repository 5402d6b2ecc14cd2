// A program whose error client is a static object with uploads still in flight when main
// returns, as in the bootstrap: started with the receiver's host and a number of events, it
// posts them (more than the queue runs at once, so some are still waiting) and exits. Its log
// lines go to standard error.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/src/net/NetInit.h"
#include "common/src/utils/SentryClient.h"
#include "logging/Log.h"
#include "tests/sentry_client/StoreReceiver.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int events = std::atoi(argv[2]);
    logging::setLogHandler([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
    // Made before the network library starts, like the process's client.
    static sentry::SentryClient client("http", sentry::test::receiverKey, argv[1], sentry::test::receiverProject);
    if (!kelmor::net::initialize()) return 3;
    for (int i = 0; i < events; ++i) client.captureError("[Error: exit(1)] posted just before exit");
    return 0;
}
