#include "application/tasks/BootstrapTarget.h"

#include <algorithm>

#include "application/tasks/LinkContainment.h"

using kelmor::filesystem::file_type;
using kelmor::filesystem::path;

namespace {

// `p` relative to `outer`, when it lies strictly below it (both canonical).
std::optional<path> below(const path& p, const path& outer) {
    if (!isWithin(p, outer) || p.components.size() == outer.components.size()) return std::nullopt;
    path relative = p;
    relative.erase_first_n(outer.components.size());
    return relative;
}

// Where `folder` lies: resolved in full, and as the entry that its resolved parent holds under
// its name, which may be a link leading elsewhere.
std::vector<path> placesOf(const kelmor::filesystem::base_filesystem& fs, const path& folder) {
    std::vector<path> places;
    std::error_code ec;
    path resolved = fs.weakly_canonical(folder, ec);
    if (!ec) places.push_back(std::move(resolved));
    if (!folder.components.empty() && folder.components.back() != "..") {
        const path parent = fs.weakly_canonical(folder.parent_path(), ec);
        if (!ec) places.push_back(parent / folder.components.back());
    }
    return places;
}

}  // namespace

path bootstrapFolder(const path& applicationDir) { return applicationDir.parent_path(); }

std::optional<path> checkedBootstrapFolder(const kelmor::filesystem::base_filesystem& fs, const path& applicationDir,
                                           const path& executable, std::string& refusal) {
    const path target = bootstrapFolder(applicationDir);
    std::error_code ec;
    // An application folder directly under the root, such as /Contents, leaves a parent without
    // any name, and the root itself must never become the target.
    if (target.components.empty()) {
        refusal = "it has no parent folder";
        return std::nullopt;
    }
    const path resolved = fs.canonical(target, ec);
    // The last test of `ec` catches a failure of the status call just before it, which reuses the
    // variable.
    if (ec || fs.status(resolved, ec).type != file_type::directory || ec) {
        refusal = "it is not a folder" + (ec ? ": " + ec.message() : std::string());
        return std::nullopt;
    }
    const path program = fs.canonical(executable, ec);
    if (ec || fs.status(program, ec).type != file_type::regular || ec) {
        refusal = "the executable " + executable.toUnixyPath() + " is not a file" +
                  (ec ? ": " + ec.message() : std::string());
        return std::nullopt;
    }
    // The bundle's code folder, resolved the same way, must be the one the executable lies in.
    const path code = fs.canonical(resolved / "Contents" / "MacOS", ec);
    if (ec || program.parent_path() != code) {
        refusal = "its Contents/MacOS does not hold the executable " + program.toUnixyPath();
        return std::nullopt;
    }
    refusal.clear();
    // Links are resolved for the comparison only; the caller gets the folder under the name it was
    // given.
    return target;
}

update_target_options bootstrapUpdateOptions(const kelmor::filesystem::base_filesystem& fs, const path& bundle,
                                             const path& applicationDir, const path& executable,
                                             const std::vector<named_folder>& folders) {
    update_target_options options;
    options.versionFile = false;
    std::error_code ec;
    const path resolvedBundle = fs.canonical(bundle, ec);
    if (ec) return options;
    for (const named_folder& named : folders) {
        if (named.folder.empty()) continue;
        const path folder = named.folder.rooted() ? named.folder : applicationDir / named.folder;
        for (const path& place : placesOf(fs, folder)) {
            const std::optional<path> inside = below(place, resolvedBundle);
            const auto same = [&](const foreign_folder& f) { return inside && f.relative == *inside; };
            if (inside && std::none_of(options.foreignFolders.begin(), options.foreignFolders.end(), same))
                options.foreignFolders.push_back({*inside, named.what});
        }
    }
    if (const std::optional<path> program = below(fs.canonical(executable, ec), resolvedBundle); program && !ec)
        options.startFiles = start_files{*program, path::fromUnixyPath("Contents/Info.plist")};
    return options;
}
