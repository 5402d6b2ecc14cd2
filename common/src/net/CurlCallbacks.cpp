/*
 * Connects libcurl's C callbacks to the request and handler objects of a transfer. Each callback
 * casts its user pointer back to the transfer's record and reaches the request through it. The
 * return values steer libcurl: a byte count other than the one offered fails a receiving callback,
 * and a nonzero progress result stops the transfer.
 */
#include "common/src/net/CurlCallbacks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/src/net/NetHandler.h"
#include "common/src/net/NetRequestInternal.h"

namespace kelmor::net {

size_t data_in_callback(char* data, size_t size, size_t count, void* userdata) {
    auto* record = static_cast<NetRequestInternal*>(userdata);
    if (record == nullptr) return 0;
    const size_t length = size * count;
    // The local shared_ptr keeps the handler alive during the call. Without a handler the bytes
    // are dropped but still count as taken, so the transfer goes on.
    const std::shared_ptr<NetHandler> handler = record->request->getHandler();
    if (handler && handler->write(record->request.get(), data, length) != 0) return 0;
    return length;
}

int progress_callback(void* userdata, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                      curl_off_t uploadNow) {
    auto* record = static_cast<NetRequestInternal*>(userdata);
    if (record == nullptr) return 0;
    NetRequest* request = record->request.get();
    // Checked before the handler is called, so an aborted request reports no further progress.
    // Only the value 1 aborts.
    if (request->abort.load() == 1) return 1;
    // Both directions are summed: 50 of 400 down and 100 of 100 up are reported as 150 of 500.
    // libcurl passes 0 for a total it doesn't know.
    if (const std::shared_ptr<NetHandler> handler = request->getHandler())
        handler->progress(request, downloadNow + uploadNow, downloadTotal + uploadTotal);
    return 0;
}

size_t header_callback(char* line, size_t size, size_t count, void* userdata) {
    auto* record = static_cast<NetRequestInternal*>(userdata);
    if (line == nullptr || record == nullptr) return 0;
    const size_t length = size * count;
    const std::string_view text(line, length);
    // Lines without a colon and blank, such as the status line or the empty last line, are not
    // stored, yet their full length is returned because anything less would fail the transfer.
    const size_t colon = text.find(": ");
    if (colon != std::string_view::npos)
        record->request->responseHeaders[std::string(text.substr(0, colon))] = std::string(text.substr(colon + 1));
    return length;
}

size_t data_out_callback(char* buffer, size_t size, size_t count, void* userdata) {
    auto* record = static_cast<NetRequestInternal*>(userdata);
    if (record == nullptr) return 0;
    const std::string& body = record->request->body;
    // Limiting the offset to the body size keeps the unsigned subtraction from wrapping. A 10-byte
    // body read through a 4-byte buffer goes out as 4, 4 and 2 bytes, then 0, which tells libcurl
    // the body has ended.
    const std::uint64_t left = body.size() - std::min<std::uint64_t>(record->uploadOffset, body.size());
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(size * count, left));
    std::memcpy(buffer, body.data() + record->uploadOffset, n);
    record->uploadOffset += n;
    return n;
}

// Matches the whole address against https?://([^/:]+@)?([^/:]+).* and gives the second group,
// written out by hand: the standard regex is slow to build and trips sanitizer builds.
std::string getHost(const std::string& url) {
    std::string_view rest(url);
    if (rest.rfind("http://", 0) == 0)
        rest.remove_prefix(7);
    else if (rest.rfind("https://", 0) == 0)
        rest.remove_prefix(8);
    else
        return {};
    const std::string_view run = rest.substr(0, std::min(rest.find_first_of("/:"), rest.size()));
    // The trailing ".*" does not match line ends.
    if (rest.substr(run.size()).find_first_of("\r\n") != std::string_view::npos) return {};
    // The user part is the longest run prefix ending in "@" that leaves a host behind it.
    for (size_t at = run.size() >= 2 ? run.size() - 2 : std::string_view::npos; at != std::string_view::npos && at >= 1;
         --at) {
        // The search runs backwards from the last but one character and stops at index 1, so both
        // sides of the "@" are non-empty: "bob@host" gives "host", while "@host" is returned whole
        // below.
        if (run[at] == '@') return std::string(run.substr(at + 1));
    }
    return std::string(run);
}

}  // namespace kelmor::net
