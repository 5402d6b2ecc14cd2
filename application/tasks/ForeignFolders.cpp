#include "application/tasks/ForeignFolders.h"

#include <optional>

#include "application/tasks/LinkContainment.h"
#include "application/tasks/UpdateRecords.h"

namespace {

using kelmor::filesystem::path;

// The foreign folder that `entry` of the release would collide with: one it lies at or under
// or, for a file or link, one it would stand in the way of.
const foreign_folder* collision(const std::vector<foreign_folder>& folders, const path& entry, bool folder) {
    for (const foreign_folder& f : folders) {
        if (isWithin(entry, f.relative)) return &f;
        if (!folder && isWithin(f.relative, entry)) return &f;
    }
    return nullptr;
}

bool refuse(const path& entry, const foreign_folder& f, const path& targetFolder) {
    UPDATE_CRUMB_ERROR << "The release holds " << entry.toUnixyPath() << ", which collides with the " << f.what << " "
                       << (targetFolder / f.relative).toUnixyPath()
                       << ". That folder is not the release's to replace; the update will not proceed.";
    return false;
}

}  // namespace

vorpel::release::path_set leftOutPaths(const std::vector<foreign_folder>& folders) {
    vorpel::release::path_set paths;
    for (const foreign_folder& f : folders) paths.insert(f.relative);
    return paths;
}

bool keepForeignFolders(const std::vector<foreign_folder>& folders, const path& targetFolder,
                        const vorpel::release& target, vorpel::release& current) {
    if (folders.empty()) return true;
    for (const auto& [entry, file] : target.files)
        if (const foreign_folder* f = collision(folders, entry, false)) return refuse(entry, *f, targetFolder);
    for (const auto& [entry, content] : target.links)
        if (const foreign_folder* f = collision(folders, entry, false)) return refuse(entry, *f, targetFolder);
    for (const path& entry : target.directories)
        if (const foreign_folder* f = collision(folders, entry, true)) return refuse(entry, *f, targetFolder);
    // A folder on the way to a foreign one still holds it, so it cannot be removed.
    for (const foreign_folder& f : folders)
        for (path up = f.relative.parent_path(); !up.components.empty(); up = up.parent_path())
            if (target.directories.count(up) == 0) current.directories.erase(up);
    return true;
}
