/*
 * Gathers the answer to an event upload piece by piece in write and judges the whole in finish. A
 * success answer is parsed and checked, other outcomes are logged by status, and rate limits go to
 * a Backoff that the handler does not own and that must outlive it.
 */
#include "common/src/utils/SentryHandler.h"

#include "common/src/net/NetRequest.h"
#include "common/src/utils/SentryDocuments.h"
#include "logging/Log.h"
#include "reflection/Json.h"

namespace sentry::details {

namespace {

// Reads a success answer; 0 when it is the store's answer document, unknown keys allowed.
int readStoreAnswer(const std::string& response) {
    PostResponseBody answer;
    reflection::json::ParseRootContext context("Deserializing account response");
    Json::Value value = reflection::json::valueFromString(response, context);
    reflection::json::deserialize(answer, value, context);
    bool failed = false;
    for (const auto& [location, message] : context.getErrors()) {
        // An unknown key is just a warning, so a field added by the service does not turn a
        // delivered event into a failure. The loop runs on after an error so that each one is
        // logged.
        if (message == reflection::json::ParseContext::UNKNOWN_KEY) {
            KELMOR_LOG(Warning) << location << ": " << message;
        } else {
            KELMOR_LOG(Error) << location << ": " << message;
            failed = true;
        }
    }
    if (!failed) return 0;
    KELMOR_LOG(Error) << "Deserialization failed";
    return 1;
}

}  // namespace

SentryHandler::~SentryHandler() = default;

int SentryHandler::write(kelmor::net::NetRequest* request, const char* data, size_t size) {
    // Another upload's answer may have started the silence, since the client gives its handlers
    // the same Backoff. Setting the flag requests the abort; this piece is still appended.
    if (backoff->shouldBackoff()) request->abort.store(1);
    response.append(data, size);
    return 0;
}

int SentryHandler::finish(kelmor::net::NetRequest* request) {
    try {
        if (request->status == kelmor::net::NetRequestStatus::Success) return readStoreAnswer(response);
        const std::int32_t httpStatus = request->httpStatus;
        if (httpStatus == 429 || httpStatus == 503) {
            const std::int64_t seconds = retryAfterSeconds(request->responseHeaders);
            backoff->setBackOff(seconds);
            KELMOR_LOG(Info) << "Rate limiting activated (" << httpStatus << "). Instructed to back off for "
                             << seconds << " seconds.";
        } else if (httpStatus == 413) {
            KELMOR_LOG(Error) << "Payload too large response.";
        } else {
            KELMOR_LOG(Error) << httpStatus << " " << request->errorText;
        }
    } catch (...) {
        // Only memory can run out here; the upload has failed either way.
    }
    return 1;
}

}  // namespace sentry::details
