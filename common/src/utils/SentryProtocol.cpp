/*
 * Joins protocol version, public key and client name into one header value, inserting both texts
 * unchanged.
 */
#include "common/src/utils/SentryProtocol.h"

namespace sentry::details {

std::string createAuthHeader(const std::string& publicKey, const std::string& client) {
    return "Sentry sentry_version=" + std::to_string(storeProtocolVersion) + ", " + "sentry_key=" + publicKey + ", " +
           "sentry_client=" + client;
}

}  // namespace sentry::details
