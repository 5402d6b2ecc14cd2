// Starting a program through the platform's child process service.
#include "application/io/File.h"

#include "logging/Log.h"
#include "platform/frameworks/Task.h"

#include <vector>

bool File::launchApplication(std::list<std::string> arguments, const std::string& workingDirectory, bool wait) {
    // The working folder is set only when one was given. Arguments are copied from the list into
    // the vector that the task takes.
    kelmor::platform::frameworks::Task task;
    if (!workingDirectory.empty()) {
        KELMOR_LOG(Info) << "Launch directory " << workingDirectory;
        task.setCurrentDirectoryPath(workingDirectory);
    }
    task.setArguments(std::vector<std::string>(arguments.begin(), arguments.end()));
    const std::string launchPath = path.toUnixyPath();
    task.setLaunchPath(launchPath);
    KELMOR_LOG(Info) << "Launch file: " << launchPath;

    // The error code tests true only when the start failed, so the wait below is reached only with
    // a started program. Without `wait`, true may be returned while that program is still running.
    if (const auto error = task.launch()) {
        // The start failure's name, then its reason.
        KELMOR_LOG(Error) << "Launch failed: " << error.category().name() << " error " << error.value();
        KELMOR_LOG(Error) << error.message();
        return false;
    }
    if (wait) task.waitUntilExit();
    return true;
}
