#pragma once
// Names that a case-insensitive disk takes as one. Two entries of a release (files, folders,
// whether listed or implied by the entries below them, and links) whose paths differ but are
// equal name by name once folded (FoldedName.h) would be one entry on such a disk and two on a
// case-sensitive one; which of them the disk holds then decides where a walk through it leads,
// so a link that stays inside the folder on one disk could leave it on the other. A release
// without such pairs resolves every path alike on every disk.
namespace vorpel {

struct release;

// Writes one line per clashing pair, naming both entries, and one per name that is not valid
// UTF-8 (which cannot be folded, and which macOS volumes refuse); each clears `valid`.
void checkNameClashes(release& r);

}  // namespace vorpel
