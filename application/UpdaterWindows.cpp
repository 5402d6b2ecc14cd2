// The Windows branch of the updater mode: uninstall and repair requests, the updates, then the
// start of the launcher.
#include <algorithm>

#include "application/UpdaterFlow.h"
#include "application/io/File.h"
#include "application/tasks/StartLibrary.h"
#include "application/tasks/UpdateBootstrap.h"
#include "application/tasks/UpdateRecords.h"
#include "platform/Platform.h"

namespace {

// Whole argument, case-sensitive: "--Clean" or "--cleanup" do not count.
bool hasArgument(const Settings& settings, const char* option) {
    const std::vector<std::string>& args = *settings.args;
    return std::find(args.begin(), args.end(), option) != args.end();
}

// The installation's own files, relative to the current folder (the application folder). A
// missing entry counts as removed; what could not be removed is left for the installer.
void uninstall() {
    UPDATE_LOG_INFO << "Uninstalling orvalinth launcher";
    for (const char* name : {"tmp", "game", "runtime", "tools", "nativelog.txt", "launcherLog.txt", "launcher.dll"})
        File(kelmor::filesystem::path::fromUnixyPath(name)).remove();
}

int startLauncher(Settings& settings) {
    if (kelmor::platform::shouldUseJar()) {
        if (StartJar(settings)) return 0;
        UPDATE_EVENT_ERROR << "Start jar failed!";
    } else {
        if (StartLibrary(settings, 0, nullptr)) return 0;
        UPDATE_EVENT_ERROR << "Start library failed!";
    }
    kelmor::platform::showMessageBox(settings.msgStartRuntimeFailed, settings.messageTitle);
    return 1;
}

}  // namespace

int runWindowsBranch(kelmor::net::NetQueue& queue, Window& window, Settings& settings) {
    if (hasArgument(settings, "--clean")) {
        uninstall();
        return 0;
    }
    if (hasArgument(settings, "--repair")) {
        UPDATE_LOG_INFO << "Triggering Windows repair flow";
        return 0;
    }
    LauncherConfiguration configuration(queue, settings, RelaunchMark::fromEnvironment());
    if (configuration.shouldUpdateBootstrap()) {
        UPDATE_CRUMB_INFO << "Updating bootstrap...";
        const auto& entry = configuration.bootstrapEntry;
        if (entry && UpdateBootstrap(queue, *entry, window, settings)) return 0;
        kelmor::platform::showMessageBox(settings.msgUpdateNativeLauncherFailed, settings.messageTitle);
        return 1;
    }
    if (!updateCommonComponents(queue, settings, window, configuration)) {
        UPDATE_EVENT_ERROR << "Updating common component failed!";
        return 1;
    }
    return startLauncher(settings);
}
