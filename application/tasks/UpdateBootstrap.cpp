/*
 * Updates the bootstrap itself, but only after checkedBootstrapFolder has accepted the target. The
 * window is prepared first, so a refusal and a finished run both pass through updateEnded before
 * returning.
 */
#include "application/tasks/UpdateBootstrap.h"

#include "application/tasks/BootstrapTarget.h"
#include "application/tasks/UpdateRecords.h"
#include "application/tasks/VorpelUpdate.h"
#include "application/tasks/WindowProgress.h"
#include "filesystem/posix_filesystem.h"

bool UpdateBootstrap(kelmor::net::NetQueue& queue, const UpdateEntry& entry, Window& window, Settings& settings) {
    prepareWindow(window, "Updating launcher bootstrap...");

    kelmor::filesystem::posix_filesystem fs;
    std::string refusal;
    // Empty on refusal, with the reason in `refusal`. The driver is given the folder returned
    // here, not one worked out again from the settings.
    const auto target = checkedBootstrapFolder(fs, settings.applicationDir, settings.executablePath, refusal);
    if (!target) {
        UPDATE_CRUMB_ERROR << "Refusing to update the bootstrap in "
                           << bootstrapFolder(settings.applicationDir).toUnixyPath() << ": " << refusal;
        updateEnded(window);
        return false;
    }
    const bool updated = vorpelUpdate(queue, entry, *target, settings.tmpDir / "VorpelStaging",
                                      progressToWindow(window), statusToWindow(window), watchersFor(window));
    updateEnded(window);
    return updated;
}
