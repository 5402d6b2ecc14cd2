/*
 * Hands requests to a NetQueuePrivate, which starts its worker with the first one; destruction
 * signals that worker and joins it.
 */
#include "common/src/net/NetQueue.h"

#include "common/src/net/NetDiagnostics.h"
#include "common/src/net/NetQueuePrivate.h"

namespace kelmor::net {

NetQueue::NetQueue() : NetQueue(std::string()) {}

NetQueue::NetQueue(std::string caFile) : d(std::make_unique<NetQueuePrivate>(std::move(caFile))) {}

NetQueue::~NetQueue() {
    NET_LOG_INFO << "NetQueue: Initiating shutdown.";
    std::unique_lock<std::mutex> lock(d->mutex);
    // Without a started worker there is nothing to join.
    if (!d->worker.joinable()) return;
    d->shutdown = 1;
    d->condition.notify_one();
    NET_LOG_INFO << "NetQueue: Waiting for worker thread to finish...";
    // The worker needs this mutex to finish, so joining with it held would deadlock.
    lock.unlock();
    d->worker.join();
    NET_LOG_INFO << "NetQueue: Done.";
}

void NetQueue::queue_action(std::shared_ptr<NetRequest> request) {
    d->queue_add(std::make_unique<NetRequestInternal>(std::move(request)));
}

}  // namespace kelmor::net
