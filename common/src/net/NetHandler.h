#pragma once
// The consumer of one request's response. Every operation runs on the worker thread of the
// queue that carries the request, and reports only through its result; none may throw.
//   write:    one piece of the body, in arrival order; non-zero fails the transfer.
//   progress: bytes moved and bytes expected (download plus upload; total 0 until known).
//   finish:   once per completed transfer: 0 done, 1 failed, 2 run the whole transfer again.

#include <cstddef>
#include <cstdint>

namespace kelmor::net {

class NetRequest;

class NetHandler {
public:
    virtual ~NetHandler() = default;
    // Default: 0 when the transfer succeeded, else 1.
    virtual int finish(NetRequest* request);
    // Default: accepts and drops the piece.
    virtual int write(NetRequest* request, const char* data, size_t size);
    // Default: nothing.
    virtual void progress(NetRequest* request, std::int64_t now, std::int64_t total);
};

// Grants up to `maxRetries` retries of a failed transfer, returning the derived handler to its
// state before the first byte (`reset`) before each, since a retry delivers the whole body again.
class RetryHandler : public NetHandler {
public:
    RetryHandler(std::int32_t retriesSoFar = 0, std::int32_t retriesAllowed = 0)
        : retries(retriesSoFar), maxRetries(retriesAllowed) {}

    int finish(NetRequest* request) override;
    virtual void reset() = 0;

    std::int32_t retries;
    std::int32_t maxRetries;
};

}  // namespace kelmor::net
