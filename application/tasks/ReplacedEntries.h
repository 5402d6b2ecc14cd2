#pragma once
// The files and links that an update replaces rather than removes: an entry that the release
// still holds at the same path, as a file or a link, is deleted by the plan early and placed
// anew later. Removing it at the deletion's turn would leave the path empty until then, and a
// program killed in between would find its own executable missing. So that deletion only marks
// the old entry as waiting, and the later step renames its new entry over it: the path holds
// the old entry or the new one at every moment.
//
// Old and new may not fit on the disk at once. A step that finds no room removes the old entry
// of its own path first and, when that is not enough, every old entry still waiting, as the
// plan's order would have by then: an update that fits in that order still fits.
//
// A path that changes between file or link and folder keeps its deletion: no later step places
// an entry there.

#include <cstddef>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

class replaced_entries {
public:
    replaced_entries() = default;
    explicit replaced_entries(const std::vector<vorpel::update_operation>& operations);

    // Whether the DeleteFile at `index` is carried out by a later step that places its path.
    bool deferred(std::size_t index) const { return deferred_.count(index) != 0; }
    // A deferred DeleteFile of `relative` had its turn: its old entry waits for the new one.
    void reached(const kelmor::filesystem::path& relative);
    // The new entry of `relative` has taken the old one's place.
    void replaced(const kelmor::filesystem::path& relative);

    // For a step that found no room for the entry it places at `relative`: removes the waiting
    // old entry of that path or, when there is none, every waiting one. False when nothing was
    // left to remove or a removal failed (then `ec` says why).
    bool makeRoom(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& target,
                  const kelmor::filesystem::path& relative, std::error_code& ec);

private:
    std::unordered_set<std::size_t> deferred_;
    std::set<std::string> waiting_;  // abstract texts of the relative paths
};

// The failures that mean the disk (or the user's quota) has no room for the new entry.
bool lacksSpace(const std::error_code& ec);
