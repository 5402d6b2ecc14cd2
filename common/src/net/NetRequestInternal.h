#pragma once
// One transfer record: a queued or running request with the libcurl state that serves it.
// The record owns its easy handle and header list and releases both exactly once, whether the
// transfer completes, is retried (releaseTransfer, then a fresh handle) or never starts.

#include <curl/curl.h>

#include <cstdint>
#include <memory>

#include "common/src/net/NetRequest.h"

namespace kelmor::net {

struct NetRequestInternal {
    explicit NetRequestInternal(std::shared_ptr<NetRequest> queued) : request(std::move(queued)) {}
    ~NetRequestInternal() { releaseTransfer(); }
    NetRequestInternal(const NetRequestInternal&) = delete;
    NetRequestInternal& operator=(const NetRequestInternal&) = delete;

    // Frees the easy handle and the header list (the handle must be out of any multi handle).
    void releaseTransfer();

    std::shared_ptr<NetRequest> request;
    std::uint64_t uploadOffset = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
};

}  // namespace kelmor::net
