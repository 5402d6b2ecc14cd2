#include "application/Relaunch.h"

#include "application/BootstrapLog.h"
#include "common/src/utils/SentryBuilders.h"
#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "logging/LogFile.h"
#include "platform/Platform.h"
#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/Workspace.h"

std::vector<std::string> relaunchArguments(int argc, char** argv) {
    if (argc < 2) return {};
    return {argv + 1, argv + argc};
}

int relaunch(int argc, char** argv, Settings& settings, const RelaunchMark& mark) {
    namespace fw = kelmor::platform::frameworks;
    SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info) << "Bootstrap is relaunching because of an update.";
    const std::vector<std::string> arguments = relaunchArguments(argc, argv);
    const std::string bundle = fw::Bundle::mainBundle()->bundlePath();

    const bool ownsLogFile = logging::isOpen();
    if (ownsLogFile) logging::closeFile();
    const std::error_code refused =
        fw::launchApplicationAsNewInstance(bundle, arguments, {{RelaunchMark::kVariable, mark.nextText()}});
    if (!refused) return 0;

    if (ownsLogFile) {
        kelmor::filesystem::posix_filesystem fs;
        logging::open(fs, bootstrapLogFile(), true);
    }
    SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Could not relaunch the bootstrap from " << bundle << ": "
                        << refused.message();
    kelmor::platform::showMessageBox(settings.msgUpdateNativeLauncherFailed, settings.messageTitle);
    return 1;
}
