/*
 * Builds the settings, checks the two folders every platform depends on, then gives control to one
 * platform's branch, whose result becomes the exit code. The platform is a parameter, and only
 * commonMain asks the system for it. The settings live in runUpdaterMode's frame and reach the
 * branch by reference, so nothing may keep them after the branch returns.
 */
#include "application/main.h"

#include "application/Common.h"
#include "application/UpdaterFlow.h"
#include "application/tasks/UpdateRecords.h"
#include "platform/Platform.h"

UpdaterPlatform currentUpdaterPlatform() {
    if (kelmor::platform::isWindows()) return UpdaterPlatform::Windows;
    if (kelmor::platform::isOSX()) return UpdaterPlatform::MacOS;
    if (kelmor::platform::isLinux()) return UpdaterPlatform::Linux;
    return UpdaterPlatform::Unknown;
}

int runUpdaterMode(UpdaterPlatform platform, kelmor::net::NetQueue& queue, Window& window,
                   std::vector<std::string>& args) {
    Settings settings = commonSetup(args);
    // Both folder checks come before the switch, so no branch runs with an unusable folder. The
    // first failure returns at once: the user sees one message box even when both folders are bad.
    if (!settings.checkValidStartDirectory()) {
        UPDATE_EVENT_ERROR << "Invalid start directory!";
        kelmor::platform::showMessageBox(settings.startDirectoryError, settings.messageTitle);
        return 1;
    }
    if (!settings.checkValidApplicationDirectory()) {
        UPDATE_EVENT_ERROR << "Could not access application directory.";
        kelmor::platform::showMessageBox(settings.applicationDirectoryError, settings.messageTitle);
        return 1;
    }
    switch (platform) {
    case UpdaterPlatform::Windows:
        return runWindowsBranch(queue, window, settings);
    case UpdaterPlatform::MacOS:
        return runMacOSBranch(queue, window, settings);
    case UpdaterPlatform::Linux:
        return runLinuxBranch(queue, window, settings);
    case UpdaterPlatform::Unknown:
        break;
    }
    // Nothing was updated or started, so the run must not be reported as a success.
    UPDATE_EVENT_ERROR << "Unrecognized OS!";
    return 1;
}

int commonMain(kelmor::net::NetQueue& queue, Window* window, std::vector<std::string>& args) {
    return runUpdaterMode(currentUpdaterPlatform(), queue, *window, args);
}
