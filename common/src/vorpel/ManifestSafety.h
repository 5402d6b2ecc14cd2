#pragma once
// The rules that make a release manifest, which comes from the network, safe to install: its
// names become paths on the user's disk and its SHA-1 texts become file names in the staging
// folder, so nothing in it may point outside the component's folder.
#include <cstdint>
#include <string>
#include <string_view>

#include "filesystem/path.h"

namespace vorpel {

struct release;

// Not empty, not rooted, no ".." name and no NUL byte.
bool isPlainRelativePath(const kelmor::filesystem::path& p);

// Exactly 40 lower-case hexadecimal digits.
bool isContentSha1(std::string_view text);

// At most the largest signed 64-bit value: the updater adds sizes up in signed 64-bit sums.
bool isSizeInRange(std::uint64_t size);

// The text with every NUL byte shown as \0, for messages.
std::string printableText(std::string_view text);

// Checks what only the whole release shows: file sizes or served sizes whose sums leave the
// signed 64-bit range, a path listed as two kinds (a file or a link that
// is also a directory, which every entry below it implies), two entries that a case-insensitive
// disk takes as one (NameClashes.h), and links whose target is rooted or, followed through the
// release's own links, leaves the release's folder. Names are matched with the release's links
// in their folded form (FoldedName.h), as a case-insensitive disk matches them; with no clash,
// that walk and a case-sensitive disk's exact one reach the same place, or the exact one stops
// at a name that does not exist. Every finding writes its line and clears `valid`.
void checkWholeRelease(release& r);

}  // namespace vorpel
