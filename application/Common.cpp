/*
 * Sets up the process for both main flows and reports what was resolved. The locale is adopted
 * first, then the settings are built from the arguments, and the report reads the finished object,
 * so its folder lines show values after the defaults were applied. The settings go back to the
 * caller by value and no state is kept here, yet they still point at the caller's argument vector.
 */
#include "application/Common.h"

#include <clocale>

#include "application/BuildConfig.h"
#include "application/ProxyInformation.h"
#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"
#include "platform/Platform.h"

// Each line is a log line and a breadcrumb from one statement, with this file's line number.
#define CONFIG_LINE() SENTRY_BREADCRUMB(Info, config) << KELMOR_LOG(Info)

Settings commonSetup(std::vector<std::string>& args) {
    std::setlocale(LC_ALL, "");
    Settings settings(args);
    printRuntimeInfo(settings);
    return settings;
}

void printRuntimeInfo(const Settings& settings) {
    CONFIG_LINE() << "Native Launcher Version: " << BuildConfig.version;
    CONFIG_LINE() << "Operating System: " << kelmor::platform::getOSFriendlyName();
    // A fresh query: the work folder may have been moved by "--workDir".
    CONFIG_LINE() << "Application Data directory: " << Settings::getAppDataFolder();
    CONFIG_LINE() << "Executable Path: " << settings.executablePath;
    CONFIG_LINE() << "App Directory dir: " << settings.applicationDir;
    CONFIG_LINE() << "Game data directory: " << settings.workDir;
    CONFIG_LINE() << "Launcher dir: " << settings.launcherDir;
    CONFIG_LINE() << "Java dir: " << settings.runtimeDir;
    CONFIG_LINE() << "TmpDir dir: " << settings.tmpDir;
    CONFIG_LINE() << "x64: " << (settings.is64 ? "true" : "false");
    printProxyInformation();
}

void printProxyInformation() {
    const ProxyInformation& proxy = ProxyInformation::instance;
    // Each line tells that a setting is in use and leaves its value out of the log; an empty text
    // counts as not in use.
    if (!proxy.autoConfigUrl.empty()) CONFIG_LINE() << "Auto configured proxy is used";
    if (!proxy.manualProxy.empty()) CONFIG_LINE() << "Specified proxy is used";
    if (!proxy.bypassList.empty()) CONFIG_LINE() << "A Proxy bypass list is used ";
}
