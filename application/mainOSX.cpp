// The bootstrap's entry point on macOS. It prepares the error client and the log, builds the
// settings, checks that the program can update itself, starts the network library and lets the
// launcher configuration decide; then it either hands over to the bundle's updater executable
// (which, when it succeeds, is followed by a relaunch of the bundle) or runs the launcher core
// until it ends.
//
// Exit codes: -1 when the program cannot start at all (its executable is not writable, or the
// network library does not start), 1 on failure (the updater or the relaunch failed, or the
// launcher core could not be started), 0 otherwise.
//
// Objects of the run are made in this order and destroyed in reverse when main returns: the
// filesystem and the log file's path, the argument vector, the settings, the network queue,
// the launcher configuration.
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "application/BootstrapLog.h"
#include "application/BuildConfig.h"
#include "application/Common.h"
#include "application/ProcessSetup.h"
#include "application/Settings.h"
#include "application/UpdaterHandoff.h"
#include "application/tasks/StartLibrary.h"
#include "application/utils/LauncherConfiguration.h"
#include "application/utils/RelaunchMark.h"
#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/utils/SentryAPI.h"
#include "common/src/utils/SentryBuilders.h"
#include "common/src/vorpel/Manifests.h"
#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "logging/LogFile.h"
#include "platform/Platform.h"
#include "platform/frameworks/ProcessInfo.h"
#include "plugin/Credits.h"

namespace {

// The process's arguments as UTF-8 texts, its own path first; `launcherUi` tells whether one
// of them is exactly "--launcherui".
std::vector<std::string> argumentVector(int argc, char** argv, bool& launcherUi) {
    std::vector<std::string> arguments = kelmor::platform::frameworks::processArguments();
    if (arguments.empty()) arguments.assign(argv, argv + argc);
    launcherUi = false;
    for (const std::string& argument : arguments)
        if (argument == "--launcherui") launcherUi = true;
    return arguments;
}

// Whether this process is the relaunch of a bootstrap that has just been updated. The mark is
// removed from the environment at once, before any thread exists, so that the launcher core and
// anything it starts (a later bootstrap among them) never inherit it; the hand-off gives it to
// the updater itself.
RelaunchMark takeRelaunchMark() {
    const RelaunchMark mark = RelaunchMark::fromEnvironment();
    ::unsetenv(RelaunchMark::kVariable);
    return mark;
}

}  // namespace

int main(int argc, char** argv) {
    prepareProcess();
    const RelaunchMark mark = takeRelaunchMark();
    sentry::sentryClient.setup(std::string("launcher-bootstrap@") + BuildConfig.version);
    SENTRY_BREADCRUMB(Info, startup) << KELMOR_LOG(Info) << "Running launcher bootstrap (version "
                                     << BuildConfig.version << ")";
    registerLicenseTypes();

    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    const kelmor::filesystem::path logFile = bootstrapLogFile();
    bool launcherUi = false;
    std::vector<std::string> args = argumentVector(argc, argv, launcherUi);
    // With "--launcherui" every line stays in memory and the core is not given this log.
    if (!launcherUi) logging::open(fs, logFile, false);

    Settings settings = commonSetup(args);
    if (!fs.is_writable(settings.executablePath, ec)) {
        KELMOR_LOG(Error) << "main executable is not writable: " << settings.executablePath.toUnixyPath();
        kelmor::platform::showMessageBox(settings.msgNotWritable, settings.messageTitle);
        return -1;
    }
    if (!kelmor::net::initialize()) {
        kelmor::platform::showMessageBox(settings.msgNetworkInitFailed, settings.messageTitle);
        return -1;
    }
    vorpel::init();

    kelmor::net::NetQueue queue;
    LauncherConfiguration configuration(queue, settings, mark);
    if (configuration.needsUpdate()) {
        SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info) << "We need to update - starting the updater.";
        return handOffToUpdater(argc, argv, settings, mark);
    }
    if (StartLibrary(settings, argc, argv)) return 0;
    // The next run reinstalls the launcher and the runtime.
    configuration.invalidateVersions();
    return 1;
}
