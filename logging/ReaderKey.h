#pragma once
// The public key that hidden lines are sealed for is a build setting (KELMOR_LOG_PUBLIC_KEY,
// 64 hex digits). Tests seal for a key pair of their own through this override; it starts a
// new sealing session, so later hidden lines carry a new packet.
#include <string>

namespace logging {

void overrideReaderPublicKey(std::string publicKeyHex);

}  // namespace logging
