#pragma once
// The consumer of one event upload's answer. It runs on the error client's queue worker and
// only ever writes log lines: it records no breadcrumb or event, so a failing upload never
// feeds the client again. Uploads are never retried.
//   - a success answer is read as the store's answer document; errors in it are logged;
//   - 429 and 503 silence the client for the time their "retry-after" header gives;
//   - 413 is logged as a payload that is too large, anything else with its status and error;
//   - while the client is silenced, a transfer that is still receiving is aborted.

#include <cstddef>
#include <string>

#include "common/src/net/NetHandler.h"
#include "common/src/utils/SentryBackoff.h"

namespace sentry::details {

class SentryHandler : public kelmor::net::NetHandler {
public:
    explicit SentryHandler(Backoff* clientBackoff) : backoff(clientBackoff) {}
    ~SentryHandler() override;

    int finish(kelmor::net::NetRequest* request) override;
    int write(kelmor::net::NetRequest* request, const char* data, size_t size) override;

    Backoff* backoff;
    std::string response;  // the answer's body so far
};

}  // namespace sentry::details
