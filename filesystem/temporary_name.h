#pragma once
// Suffixes for temporary files placed beside their destination.
#include <string>

namespace kelmor::filesystem {

// ".tmp-" and twelve random hex digits: unlikely to clash with an entry already in the folder,
// so an exclusive create that does clash is worth retrying with a fresh suffix. Thread-safe.
std::string random_temporary_suffix();

}  // namespace kelmor::filesystem
