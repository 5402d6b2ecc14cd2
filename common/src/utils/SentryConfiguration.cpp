/*
 * Derives both store addresses once, while the object is constructed. Members initialise in
 * declaration order, so baseUrl has to stay declared after protocol and host and before storeUrl.
 */
#include "common/src/utils/SentryConfiguration.h"

namespace sentry::details {

Configuration::Configuration(const std::string& protocolText, const std::string& publicKeyText,
                             const std::string& hostText, const std::string& projectText)
    : protocol(protocolText),
      publicKey(publicKeyText),
      host(hostText),
      project(projectText),
      baseUrl(protocol + "://" + host),
      storeUrl(baseUrl + "/api/" + project + "/store/"),
      enabled(!protocol.empty() && !publicKey.empty() && !host.empty() && !project.empty()) {}

}  // namespace sentry::details
