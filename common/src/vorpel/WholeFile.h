// Reads a whole file (a manifest, the SHA-1 cache) through the filesystem interface: its size,
// then that many bytes.
//
// The empty optional, with `ec` set, when any step fails (sizing, opening, reading, closing);
// after a successful read `ec` is clear. Only a regular file has a size: a folder fails with
// EISDIR and anything else without one (a pipe, a device) with EINVAL, before it is opened.
// The stream is always closed once opened.
#pragma once

#include <optional>
#include <string>
#include <system_error>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace vorpel {

std::optional<std::string> readWholeFile(const kelmor::filesystem::base_filesystem& fs,
                                         const kelmor::filesystem::path& file, std::error_code& ec);

}  // namespace vorpel
