#include "application/tasks/UpdateBootstrap.h"

#include <vector>

#include "application/tasks/BootstrapTarget.h"
#include "application/tasks/UpdateRecords.h"
#include "application/tasks/VorpelUpdate.h"
#include "application/tasks/WindowProgress.h"
#include "filesystem/posix_filesystem.h"

bool UpdateBootstrap(kelmor::net::NetQueue& queue, const UpdateEntry& entry, Window& window, Settings& settings) {
    prepareWindow(window, "Updating launcher bootstrap...");

    kelmor::filesystem::posix_filesystem fs;
    std::string refusal;
    const auto target = checkedBootstrapFolder(fs, settings.applicationDir, settings.executablePath, refusal);
    if (!target) {
        UPDATE_CRUMB_ERROR << "Refusing to update the bootstrap in "
                           << bootstrapFolder(settings.applicationDir).toUnixyPath() << ": " << refusal;
        updateEnded(window);
        return false;
    }
    std::vector<named_folder> folders = {{settings.workDir, "work folder"},
                                         {settings.launcherDir, "launcher folder"},
                                         {settings.runtimeDir, "runtime folder"},
                                         {settings.tmpDir, "temporary folder"}};
    if (settings.lockDir) folders.push_back({*settings.lockDir, "lock folder"});
    const update_target_options options =
        bootstrapUpdateOptions(fs, *target, settings.applicationDir, settings.executablePath, folders);
    for (const foreign_folder& folder : options.foreignFolders)
        UPDATE_CRUMB_INFO << "The " << folder.what << " " << (*target / folder.relative).toUnixyPath()
                          << " lies inside the bundle; the update leaves it alone.";
    const bool updated = vorpelUpdate(queue, entry, *target, settings.tmpDir / "VorpelStaging",
                                      progressToWindow(window), statusToWindow(window), watchersFor(window), options);
    updateEnded(window);
    return updated;
}
