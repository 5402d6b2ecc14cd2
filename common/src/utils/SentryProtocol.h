#pragma once
// The fixed parts of an event upload in the store protocol, version 7: the client's name, the
// authentication header, and the per-upload time limit.

#include <cstdint>
#include <string>

namespace sentry::details {

// Sent as the client name in the authentication header and as the User-Agent.
inline constexpr const char* clientNameAndVersion = "sentry-light-native/0.1";
inline constexpr int storeProtocolVersion = 7;
inline constexpr std::int64_t uploadTimeoutMs = 20000;

// "Sentry sentry_version=7, sentry_key=<publicKey>, sentry_client=<client>"
std::string createAuthHeader(const std::string& publicKey, const std::string& client);

}  // namespace sentry::details
