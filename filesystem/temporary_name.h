#pragma once
// Names for temporary files placed beside their destination, and their exclusive creation.
#include <string>
#include <system_error>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace kelmor::filesystem {

// ".tmp-" and twelve random hex digits: unlikely to clash with an entry already in the folder,
// so an exclusive create that does clash is worth retrying with a fresh suffix. Thread-safe.
std::string random_temporary_suffix();

// `to` with `suffix` appended to its last name, in the same folder under the same root. A name
// too long to take the suffix within the 255-byte name limit of macOS and Linux is cut first, at
// a character boundary, so the temporary of any legal name is legal too.
// Example: beside("a/b.txt", ".tmp") is "a/b.txt.tmp"; a 250-byte name keeps its first 246 bytes.
path beside(const path& to, const std::string& suffix);

// Creates a new file beside `to` exclusively ("wbx"), so that an entry of that name, planted or
// left over, is never truncated or written through: first `beside(to, first_suffix)`, then, on
// each clash, a name with a fresh random suffix, 16 names in all. On success `temporary` names
// the open file; on failure the handle is empty and `ec` holds the last error.
file_handle create_beside(const base_filesystem& fs, const path& to, const std::string& first_suffix,
                          path& temporary, std::error_code& ec);

}  // namespace kelmor::filesystem
