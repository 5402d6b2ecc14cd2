// Turning a request into a configured libcurl easy handle.
#include <cctype>
#include <string>

#include "common/src/net/CurlCallbacks.h"
#include "common/src/net/CurlWrap.h"
#include "common/src/net/NetDiagnostics.h"
#include "common/src/net/NetQueuePrivate.h"
#include "common/src/net/TransferLimits.h"

namespace kelmor::net {

namespace {

constexpr long kMaxRedirects = 30;
// libcurl's 16 KiB default receive buffer costs a callback and a system call per 16 KiB on
// fast links; a larger one keeps the worker ahead of multi-gigabyte-per-second transfers.
constexpr long kReceiveBufferBytes = 256 * 1024;

bool startsWithHttps(const std::string& url) {
    static const std::string scheme = "https:";
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

// Builds libcurl's pin syntax, in which a server key that matches one entry is enough: keys "A"
// and "B" give "sha256//A;sha256//B". Keys must arrive as bare base64 hashes, since the prefix is
// added here.
std::string pinList(const std::vector<std::string>& keys) {
    std::string joined;
    for (const std::string& key : keys) {
        if (!joined.empty()) joined += ';';
        joined += "sha256//";
        joined += key;
    }
    return joined;
}

// Adds the request's sendable headers to the record's list; false when libcurl runs out of memory.
bool buildHeaderList(NetRequestInternal* record) {
    for (const auto& [name, value] : record->request->headers) {
        if (!isSendableHeader(name, value)) continue;
        const std::string line = name + ":" + value;
        // The append returns the list's head, or null with the old list intact. Storing it after
        // the check keeps the headers added so far reachable through the record on failure.
        curl_slist* extended = CurlWrap::slist_append(record->headerList, line.c_str());
        if (extended == nullptr) return false;
        record->headerList = extended;
    }
    return true;
}

}  // namespace

CURL* NetQueuePrivate::curl_init(NetRequestInternal* record) {
    CURL* easy = CurlWrap::easy_init();
    if (easy == nullptr) return nullptr;
    record->easy = easy;
    NetRequest& request = *record->request;

    CurlWrap::easy_setopt(easy, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
    CurlWrap::easy_setopt(easy, CURLOPT_ERRORBUFFER, static_cast<void*>(record->errorBuffer));
    CurlWrap::easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    CurlWrap::easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits::lowSpeedSeconds);
    CurlWrap::easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits::lowSpeedBytesPerSecond);
    if (request.connectTimeoutMs > 0)
        CurlWrap::easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    CurlWrap::easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    CurlWrap::easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    CurlWrap::easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    CurlWrap::easy_setopt(easy, CURLOPT_WRITEFUNCTION, &data_in_callback);
    CurlWrap::easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &progress_callback);
    CurlWrap::easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    CurlWrap::easy_setopt(easy, CURLOPT_HEADERFUNCTION, &header_callback);
    CurlWrap::easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<void*>(record));
    CurlWrap::easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // The protocol limits are what keep a transfer on http(s) and an https transfer off plain
    // http after a redirect, so a refusal stops the transfer rather than weakening it.
    if (CurlWrap::easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK) return nullptr;
    const char* redirectProtocols = startsWithHttps(request.url) ? "https" : "http,https";
    if (CurlWrap::easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols) != CURLE_OK) return nullptr;
    curl_set_queue_entry(easy, record);
    CurlWrap::easy_setopt(easy, CURLOPT_IPRESOLVE, long{CURL_IPRESOLVE_V4});
    CurlWrap::easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    CurlWrap::easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    if (!caFile_.empty()) {
        CurlWrap::easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
        CurlWrap::easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (!request.pinnedPublicKeys.empty()) {
        const std::string pins = pinList(request.pinnedPublicKeys);
        if (CurlWrap::easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, pins.c_str()) != CURLE_OK) {
            // A transfer that asked for pinning must not go on without it.
            NET_EVENT_WITH_LOG_ERROR << "NetQueue: failed to pin certificates... we are slightly less safe.";
            return nullptr;
        }
    }
    if (!request.cookies.empty()) {
        const std::string host = getHost(request.url);
        for (const auto& [name, value] : request.cookies) {
            const std::string line = host + "\tTRUE\t/\tFALSE\t0\t" + name + "\t" + value;
            CurlWrap::easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
        }
    }
    if (request.timeoutMs != 0) CurlWrap::easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    if (!buildHeaderList(record)) return nullptr;
    CurlWrap::easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<void*>(record->headerList));
    if (request.resumeFrom > 0)
        CurlWrap::easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<long long>(request.resumeFrom));
    switch (request.method) {
        case NetRequestMethod::Post:
            CurlWrap::easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            CurlWrap::easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "POST");
            break;
        case NetRequestMethod::Put:
            CurlWrap::easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            CurlWrap::easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
            break;
        case NetRequestMethod::Delete:
            CurlWrap::easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
        default:
            break;
    }
    CurlWrap::easy_setopt(easy, CURLOPT_READDATA, static_cast<void*>(record));
    CurlWrap::easy_setopt(easy, CURLOPT_READFUNCTION, &data_out_callback);
    CurlWrap::easy_setopt(easy, CURLOPT_INFILESIZE, static_cast<long>(request.body.size()));
    return easy;
}

// CURLOPT_PRIVATE is the way back from a finished easy handle to its record: handle_curl_msg reads
// it to take ownership again.
void NetQueuePrivate::curl_set_queue_entry(CURL* easy, NetRequestInternal* record) {
    CurlWrap::easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(record));
    CurlWrap::easy_setopt(easy, CURLOPT_XFERINFODATA, static_cast<void*>(record));
    CurlWrap::easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(record));
    record->easy = easy;
}

}  // namespace kelmor::net
