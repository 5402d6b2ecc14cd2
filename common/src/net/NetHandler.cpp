/*
 * Supplies neutral handler defaults and a retry rule, under which a failed transfer with retries
 * left is counted, reset and answered with 2.
 */
#include "common/src/net/NetHandler.h"

#include "common/src/net/NetRequest.h"

namespace kelmor::net {

int NetHandler::finish(NetRequest* request) { return request->status == NetRequestStatus::Success ? 0 : 1; }

int NetHandler::write(NetRequest*, const char*, size_t) { return 0; }

void NetHandler::progress(NetRequest*, std::int64_t, std::int64_t) {}

int RetryHandler::finish(NetRequest* request) {
    // With maxRetries 2, the first two failures return 2 and the third returns 1.
    if (request->status == NetRequestStatus::Success || retries >= maxRetries) return NetHandler::finish(request);
    ++retries;
    reset();
    return 2;
}

}  // namespace kelmor::net
