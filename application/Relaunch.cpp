/*
 * Starts the application bundle again and turns the answer into a result of 0 or 1. The launch
 * arguments are filtered from argv, and an environment variable marks the new instance as
 * relaunched. The log file is handed over around the request: closed before it, and taken back
 * only if the request is refused and the file was open at the start.
 */
#include "application/Relaunch.h"

#include "application/BootstrapLog.h"
#include "application/utils/LauncherConfiguration.h"
#include "common/src/utils/SentryBuilders.h"
#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "logging/LogFile.h"
#include "platform/Platform.h"
#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/Workspace.h"
#include "util/StringUtils.h"

namespace {

// The settings' own option test: a prefix compared without regard to ASCII case, so that the
// environment's locale cannot keep an option here that the settings took as "--repair".
bool takenAsRepair(const std::string& argument) {
    static const std::string option = "--repair";
    return argument.size() >= option.size() && util::asciiToLower(argument.substr(0, option.size())) == option;
}

}  // namespace

std::vector<std::string> relaunchArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    // Index 0 is the program's path. Reading argv and not Settings::args leaves out the
    // "--nativeLauncherVersion" pair that the settings appended; the new instance's own settings
    // append theirs.
    for (int i = 1; i < argc; ++i) {
        if (takenAsRepair(argv[i])) {
            KELMOR_LOG(Info) << "Relaunching without " << argv[i] << ": the updater has already repaired";
            continue;
        }
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

int relaunch(int argc, char** argv, Settings& settings) {
    namespace fw = kelmor::platform::frameworks;
    SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info) << "Bootstrap is relaunching because of an update.";
    const std::vector<std::string> arguments = relaunchArguments(argc, argv);
    const std::string bundle = fw::Bundle::mainBundle()->bundlePath();

    // Remembered so that a run without an open log file does not start one when the launch is
    // refused.
    const bool ownsLogFile = logging::isOpen();
    if (ownsLogFile) logging::closeFile();
    const std::error_code refused = fw::launchApplicationAsNewInstance(
        bundle, arguments, {{LauncherConfiguration::kRelaunchedVariable, "1"}});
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
