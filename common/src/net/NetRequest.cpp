/*
 * Fills in a request's simple fields and renders its headers and body as text for debugging;
 * nothing here takes a lock, so the setters belong before queuing.
 */
#include "common/src/net/NetRequest.h"

#include "common/src/net/NetHandler.h"

namespace kelmor::net {

NetRequest::NetRequest(const std::string& address) : url(address) {}

void NetRequest::setHandler(std::shared_ptr<NetHandler> newHandler) { handler = std::move(newHandler); }

std::shared_ptr<NetHandler> NetRequest::getHandler() const { return handler; }

void NetRequest::setContentType(const std::string& contentType) { headers["Content-Type"] = contentType; }

std::string NetRequest::debugGetRequestString() const {
    std::string text;
    for (const auto& [name, value] : headers) {
        // Headers that fail the test leave no line, so with none sendable the text starts with the
        // blank line.
        if (!isSendableHeader(name, value)) continue;
        text += name;
        text += ':';
        text += value;
        text += '\n';
    }
    text += '\n';
    text += body;
    return text;
}

}  // namespace kelmor::net
