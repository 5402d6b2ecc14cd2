#pragma once
// An asynchronous queue of HTTP(S) requests served by one worker thread, which runs every
// libcurl call and every handler callback of its requests, at most six transfers at a time.
// `queue_action` returns at once; the outcome is only ever reported through the request (its
// fields, then its `done` promise). The destructor returns after every queued request,
// retries included, has completed.

#include <memory>
#include <string>

#include "common/src/net/NetRequest.h"

namespace kelmor::net {

class NetQueuePrivate;

class NetQueue {
public:
    NetQueue();
    // A queue whose HTTPS transfers trust only the certificates in `caFile` (a PEM file), for
    // talking to a private server; an empty name keeps libcurl's own trust store.
    explicit NetQueue(std::string caFile);
    ~NetQueue();
    NetQueue(const NetQueue&) = delete;
    NetQueue& operator=(const NetQueue&) = delete;

    void queue_action(std::shared_ptr<NetRequest> request);

private:
    std::unique_ptr<NetQueuePrivate> d;
};

}  // namespace kelmor::net
