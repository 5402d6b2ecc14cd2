// The reader's key pair as it is kept: the 32-byte secret key as 64 hex digits, in a file of
// mode 0600 or in an environment variable; the public key is derived from it. The public key's
// 64 hex digits are the build setting of the programs that seal fields for this reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/hydrogen.h"

namespace sealed_log {

inline constexpr const char* secret_key_variable = "KELMOR_LOG_SECRET_KEY";

// The key pair from the secret key's hex digits; blanks and line ends around them are allowed.
std::optional<hydro_kx_keypair> keypair_from_secret_hex(std::string_view text);

// Reads a key file; on failure `error` says why. Refuses, without waiting on it, anything but a
// regular file, and a file that its group or others may access in any way (saying how to fix
// that).
std::optional<hydro_kx_keypair> read_key_file(const std::string& path, std::string& error);

// Creates `path` with mode 0600 holding the secret key; never replaces an existing file.
bool write_new_key_file(const std::string& path, const hydro_kx_keypair& keypair, std::string& error);

std::string public_key_hex(const hydro_kx_keypair& keypair);

}  // namespace sealed_log
