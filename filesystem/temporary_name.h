#pragma once
// Names for temporary files placed beside their destination.
#include <string>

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

}  // namespace kelmor::filesystem
