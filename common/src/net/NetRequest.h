#pragma once
// One HTTP or HTTPS transfer: what the creator asks for and, once `done` is fulfilled, what
// happened. The creator fills the first group of fields, queues the request on a NetQueue and
// leaves it alone (except `abort`) until `done` is fulfilled; the queue then has written every
// outcome field. Requests are shared between the creator and the queue and are not copyable.

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/src/net/TransferLimits.h"

namespace kelmor::net {

class NetHandler;

// Values of NetRequest::status; the numbers are fixed.
namespace NetRequestStatus {
enum : std::uint32_t { Pending = 0, Success = 1, Failed = 2, TimedOut = 3, Aborted = 4 };
}

// Values of NetRequest::method; any other value is sent as a plain GET.
namespace NetRequestMethod {
enum : std::uint32_t { Get = 0, Post = 1, Put = 2, Delete = 3 };
}

class NetRequest {
public:
    explicit NetRequest(const std::string& url);
    NetRequest(const NetRequest&) = delete;
    NetRequest& operator=(const NetRequest&) = delete;

    void setHandler(std::shared_ptr<NetHandler> newHandler);
    std::shared_ptr<NetHandler> getHandler() const;
    // Inserts or replaces the "Content-Type" header.
    void setContentType(const std::string& contentType);
    // The headers that would be sent ("name:value" lines, key order), a blank line, the body.
    std::string debugGetRequestString() const;

    // Filled by the creator before queuing.
    std::string url;
    std::string userAgent = "OrvalinthLauncher/1.0";
    std::string body;  // uploaded for Post and Put
    std::map<std::string, std::string> headers;  // sent only when name and value are non-empty
    std::uint32_t method = NetRequestMethod::Get;
    std::atomic<std::uint32_t> abort{0};  // 1 aborts at the next progress report; any thread
    std::map<std::string, std::string> cookies;  // name to value, for the address's host
    std::vector<std::string> pinnedPublicKeys;  // base64 SHA-256 of acceptable server keys
    std::shared_ptr<NetHandler> handler;
    std::int64_t timeoutMs = 0;   // whole transfer; 0: no limit
    // Connection phase (name resolution, TCP and TLS handshakes, each connection of a
    // redirect); 0 or less: libcurl's own 300 seconds.
    std::int64_t connectTimeoutMs = limits::connectMs;
    std::int64_t resumeFrom = 0;  // used when above 0

    // Written by the queue.
    std::uint32_t status = NetRequestStatus::Pending;
    std::int32_t httpStatus = -100;  // -100 until completion, 0 when no response arrived
    std::string errorText;
    std::map<std::string, std::string> responseHeaders;
    std::promise<void> done;  // fulfilled once, when the queue is finished with the request
};

// True for a header that goes on the wire: both name and value non-empty.
inline bool isSendableHeader(const std::string& name, const std::string& value) {
    return !name.empty() && !value.empty();
}

}  // namespace kelmor::net
