/*
 * Builds the command line for the Java launcher and runs it from the work folder. StartJar
 * supplies the system name and the shared proxy information, while javaLaunchArguments depends
 * only on its parameters.
 */
#include <list>
#include <string>
#include <vector>

#include "application/io/File.h"
#include "application/tasks/StartLibrary.h"
#include "platform/Platform.h"

std::vector<std::string> javaLaunchArguments(const Settings& settings, const std::string& osName,
                                             const ProxyInformation& proxy) {
    std::vector<std::string> arguments{"-cp", (settings.launcherDir / settings.jarName).toUnixyPath(),
                                       settings.javaMainClass};
    // A substring test, so a longer name such as "Windows 10 Pro" matches too.
    if (osName.find("Windows 10") != std::string::npos) arguments.push_back("--winTen");
    // A host without a port, or a port without a host, adds neither option.
    if (!proxy.proxyHost.empty() && !proxy.proxyPort.empty()) {
        arguments.insert(arguments.end(), {"--proxyHost", proxy.proxyHost, "--proxyPort", proxy.proxyPort});
    }
    // These come last, after the main class, so Java passes them to the program instead of reading
    // them as its own options.
    for (std::string& argument : settings.getJavaArguments()) arguments.push_back(std::move(argument));
    return arguments;
}

bool StartJar(Settings& settings) {
    const std::vector<std::string> arguments =
        javaLaunchArguments(settings, kelmor::platform::getOSFriendlyName(), ProxyInformation::instance);
    File program(settings.runtimeDir / kelmor::platform::getJavaExecutablePath());
    return program.launchApplication(std::list<std::string>(arguments.begin(), arguments.end()),
                                     settings.workDir.toUnixyPath(), true);
}
