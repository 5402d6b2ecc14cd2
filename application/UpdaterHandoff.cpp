#include "application/UpdaterHandoff.h"

#include "application/Relaunch.h"
#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"
#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/Task.h"

namespace fw = kelmor::platform::frameworks;

std::vector<std::string> updaterArguments(const std::string& bundle, const Settings& settings, int argc, char** argv) {
    std::vector<std::string> arguments = {"--nativePath",        bundle,
                                          "--nativeStartupPath", bundle + "/Contents",
                                          "--nativeExecutable",  settings.executablePath.toUnixyPath()};
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

namespace {

// True when the updater ran and exited with status 0; every other end is recorded here.
bool runUpdater(fw::Task& updater) {
    if (const std::error_code failed = updater.launch()) {
        SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Could not start the updater " << updater.launchPath() << ": "
                            << failed.message();
        return false;
    }
    updater.waitUntilExit();
    if (updater.succeeded()) return true;
    if (updater.terminationReason() == fw::TerminationReason::UncaughtSignal)
        KELMOR_LOG(Error) << "Updater was ended by signal " << updater.terminationStatus();
    else
        KELMOR_LOG(Error) << "Updater exited with status " << updater.terminationStatus();
    SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Updater failed for some reason... exiting with error.";
    return false;
}

}  // namespace

int handOffToUpdater(int argc, char** argv, Settings& settings, const RelaunchMark& mark) {
    const std::string bundle = fw::Bundle::mainBundle()->bundlePath();
    fw::Task updater;
    updater.setCurrentDirectoryPath(bundle);
    updater.setLaunchPath(bundle + "/" + kUpdaterInBundle);
    updater.setArguments(updaterArguments(bundle, settings, argc, argv));
    // The bootstrap drops the mark from its own environment at start (the launcher core must not
    // inherit it), so the updater of a relaunched instance is given it here.
    if (const std::string text = mark.updaterText(); !text.empty())
        updater.setEnvironmentAdditions({{RelaunchMark::kVariable, text}});
    if (!runUpdater(updater)) return 1;

    SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info) << "Updater succeeded and exited.";
    return relaunch(argc, argv, settings, mark);
}
