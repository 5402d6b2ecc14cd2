#pragma once
// Collects a response body in a caller's string, which must outlive the request. The waiting
// thread may read the string once the request's `done` is fulfilled. A retry starts the
// string afresh; a failed transfer leaves whatever part of the body had arrived. A body that
// would grow past `maxBytes` fails the transfer (a write error), so a peer that never stops
// sending cannot take all memory.

#include <cstddef>
#include <limits>
#include <string>

#include "common/src/net/NetHandler.h"

namespace kelmor::net {

class SaveToString : public RetryHandler {
public:
    explicit SaveToString(std::string* destination, std::int32_t retriesSoFar = 0, std::int32_t retriesAllowed = 0)
        : RetryHandler(retriesSoFar, retriesAllowed), target(destination) {}

    int write(NetRequest* request, const char* data, size_t size) override;
    void reset() override;

    std::string* target;
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
};

}  // namespace kelmor::net
