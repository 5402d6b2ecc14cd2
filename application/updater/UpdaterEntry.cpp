// The updater executable that the bootstrap starts from inside its bundle, with
// "--nativePath", "--nativeStartupPath", "--nativeExecutable" and the bootstrap's own
// arguments. It hosts the updater mode: it starts what that mode expects to be started, gives
// it a console progress window and turns its result into the exit status (0 success, 1 not).
//
// Its log is "updater_log.txt" in the per-user data folder, shared with any other updater that
// runs at the same time (SharedLog.h). The bootstrap keeps its own "launcher_log.txt" open
// while it waits for this program, so that file is never touched here.
#include <unistd.h>

#include <string>
#include <vector>

#include "application/BuildConfig.h"
#include "application/ProcessSetup.h"
#include "application/Settings.h"
#include "application/main.h"
#include "application/tasks/UpdateRecords.h"
#include "application/updater/ConsoleWindow.h"
#include "application/updater/SharedLog.h"
#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/utils/SentryAPI.h"
#include "common/src/vorpel/Manifests.h"
#include "filesystem/posix_filesystem.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    // Among others, SIGPIPE ignored: the progress display writes to standard output, and a
    // reader that went away must not end an update halfway through its operations.
    prepareProcess();

    sentry::sentryClient.setup(std::string("launcher-updater@") + BuildConfig.version);
    kelmor::filesystem::posix_filesystem fs;
    openSharedLog(fs, Settings::getAppDataFolder() / "updater_log.txt");
    UPDATE_CRUMB_INFO << "Running launcher updater (version " << BuildConfig.version << ")";

    if (!kelmor::net::initialize()) {
        UPDATE_EVENT_ERROR << "The network library could not be started.";
        kelmor::platform::showMessageBox(Settings::getStringFromGame("Unable to initialize the network library."),
                                         Settings::getStringFromGame("<game> Launcher"));
        return 1;
    }
    vorpel::init();

    std::vector<std::string> args(argv, argv + argc);
    ConsoleWindow window(STDOUT_FILENO);
    kelmor::net::NetQueue queue;
    const int result = commonMain(queue, &window, args);
    UPDATE_CRUMB_INFO << "Updater finished with " << result;
    return result == 0 ? 0 : 1;
}
