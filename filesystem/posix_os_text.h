#pragma once
// How a path is named to the operating system (internal to this library).
#include <cerrno>
#include <string>
#include <system_error>

#include "filesystem/path.h"

namespace kelmor::filesystem::detail {

inline std::error_code errno_code() { return {errno, std::generic_category()}; }

// The Unixy text of p, or false with EINVAL when the text holds a NUL byte: the C calls would
// silently stop at it and act on another entry.
inline bool os_text(const path& p, std::string& text, std::error_code& ec) {
    text = p.toUnixyPath();
    if (text.find('\0') == std::string::npos) return true;
    ec = std::make_error_code(std::errc::invalid_argument);
    return false;
}

}  // namespace kelmor::filesystem::detail
