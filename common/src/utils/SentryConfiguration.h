#pragma once
// Where the error client posts its events: the parts of the store address and the addresses
// made from them. A configuration with any part empty is disabled, and a disabled client never
// makes a request.

#include <string>

namespace sentry::details {

struct Configuration {
    Configuration(const std::string& protocolText, const std::string& publicKeyText, const std::string& hostText,
                  const std::string& projectText);

    std::string protocol;
    std::string publicKey;  // the project's public key at the service, sent with every event
    std::string host;
    std::string project;
    std::string baseUrl;   // protocol://host
    std::string storeUrl;  // baseUrl/api/project/store/
    bool enabled;
};

}  // namespace sentry::details
