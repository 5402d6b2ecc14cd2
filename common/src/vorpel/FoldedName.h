#pragma once
// The form in which a disk that ignores case compares names. A case-insensitive macOS volume
// folds every letter, not only ASCII ones, and ignores Unicode normalisation: a decomposed "é"
// (e followed by a combining accent) and the precomposed one are one name there, and so are
// "Straße" and "STRASSE" under full case folding. Two names with the same folded form must be
// treated as one name on such a disk, while a case-sensitive disk keeps them apart.
//
// The folded form is the full Unicode case folding in canonical decomposition (NFD), with the
// default-ignorable code points (which HFS+ skips when comparing) left out. It is at least as
// coarse as the comparison of any of those disks: names that any of them takes as one have
// the same folded form.
#include <optional>
#include <string>
#include <string_view>

namespace vorpel {

// The folded form of one UTF-8 name; the empty optional when the name is not valid UTF-8.
std::optional<std::string> foldedName(std::string_view name);

}  // namespace vorpel
