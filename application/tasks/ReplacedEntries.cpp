/*
 * Decides from the whole operation list which deletions can wait for a later placement, then
 * tracks the old entries whose turn has passed. Both sides use a path's abstract text as the key,
 * so a deletion and its placement meet only when those texts agree.
 */
#include "application/tasks/ReplacedEntries.h"

#include <cerrno>
#include <unordered_map>

#include "application/tasks/UpdateOperations.h"

using kelmor::filesystem::path;

replaced_entries::replaced_entries(const std::vector<vorpel::update_operation>& operations) {
    std::unordered_map<std::string, std::size_t> lastPlacement;
    for (std::size_t i = 0; i < operations.size(); ++i)
        if (placesEntry(operations[i])) lastPlacement[placedPath(operations[i]).toAbstractPath()] = i;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        if (operations[i].type != vorpel::UpdateOperationType::DeleteFile) continue;
        const auto placement = lastPlacement.find(operations[i].destination.toAbstractPath());
        // With a deletion at index 2 and the last placement of its path at 7, index 2 is deferred;
        // with that placement at 1 nothing would follow, so the deletion keeps its turn.
        if (placement != lastPlacement.end() && placement->second > i) deferred_.insert(i);
    }
}

void replaced_entries::reached(const path& relative) { waiting_.insert(relative.toAbstractPath()); }

void replaced_entries::replaced(const path& relative) { waiting_.erase(relative.toAbstractPath()); }

bool replaced_entries::makeRoom(const kelmor::filesystem::base_filesystem& fs, const path& target,
                                const path& relative, std::error_code& ec) {
    if (waiting_.empty()) return false;
    std::set<std::string> removing;
    if (const auto own = waiting_.find(relative.toAbstractPath()); own != waiting_.end())
        removing.insert(*own);
    else
        removing = waiting_;
    // `removing` is a copy, so erasing from `waiting_` inside the loop leaves the iteration
    // intact.
    for (const std::string& text : removing) {
        if (!fs.remove(target / path::fromAbstractPath(text), ec)) return false;
        waiting_.erase(text);
    }
    return true;
}

bool lacksSpace(const std::error_code& ec) {
    return ec == std::errc::no_space_on_device || ec == std::error_condition(EDQUOT, std::generic_category());
}
