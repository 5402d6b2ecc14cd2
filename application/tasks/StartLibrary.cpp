/*
 * Loads the native launcher core and runs it on the calling thread. StartLibrary settles every
 * path and the core's file name before it loads anything, so a failure there needs no unloading.
 * Once the plug-in reports that it is loaded, runLoaded passes it the bootstrap's details and then
 * enters the launcher. The plug-in object lives in an optional, which lets both the failure path
 * and the normal path release it at a chosen point.
 */
#include "application/tasks/StartLibrary.h"

#include <optional>
#include <string>

#include "application/BuildConfig.h"
#include "common/src/utils/SentryBuilders.h"
#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "platform/Platform.h"
#include "plugin/Credits.h"
#include "plugin/LauncherPlugin.h"

namespace {

using kelmor::filesystem::path;

// The absolute form of `folder` (links resolved; it must exist), or none with the Error line
// and event that `what` names.
std::optional<path> absoluteOrReport(const kelmor::filesystem::posix_filesystem& fs, const path& folder,
                                     const char* what) {
    // The error code alone decides the outcome; the returned path is used only when it is clear.
    std::error_code ec;
    path absolute = fs.absolute_path(folder, ec);
    if (!ec) return absolute;
    SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Could not determine absolute path for " << what << "!";
    return std::nullopt;
}

// The core's file name on this platform, asked in the order Windows, macOS, Linux.
std::optional<std::string> coreFileName() {
    if (kelmor::platform::isWindows()) return "launcher.dll";
    if (kelmor::platform::isOSX()) return "launcher.bundle";
    if (kelmor::platform::isLinux()) return "liblauncher.so";
    // No known platform matched; StartLibrary reports this and returns false.
    return std::nullopt;
}

// All setters run before RunLauncher, which blocks until the launcher ends, so anything set after
// it would come too late for the run. The caller must pass a plug-in whose status is Loaded.
int runLoaded(const LauncherPlugin& plugin, const Settings& settings, const path& gameData, const path& java,
              int argc, char** argv) {
    SENTRY_BREADCRUMB(Info, startup) << KELMOR_LOG(Info) << "Running launcher!";
    // With no open log the plug-in gets no logger from here.
    if (logging::isOpen()) plugin.SetLogger(logging::share());
    plugin.SetBootstrapVersionInfo(BuildConfig.version, BuildConfig.commitHash, BuildConfig.buildTime);
    plugin.SetBootstrapLicenseInfo(getSerializedCredits());
    plugin.SetUpdateManifestURL(BuildConfig.updateManifestURL);
    // An unset lock folder is passed as an empty string, since RunLauncher takes plain text and
    // not an optional.
    const std::string lockDir = settings.lockDir ? settings.lockDir->toUnixyPath() : std::string();
    return plugin.RunLauncher(gameData.toUnixyPath(), java.toUnixyPath(), lockDir, argc, argv);
}

}  // namespace

bool StartLibrary(Settings& settings, int argc, char** argv) {
    const kelmor::filesystem::posix_filesystem fs;
    // Each path is checked before the next is resolved, so only the first failure is reported.
    const std::optional<path> gameData = absoluteOrReport(fs, settings.workDir, "GameDataDirectory");
    if (!gameData) return false;
    const std::optional<path> java =
        absoluteOrReport(fs, settings.runtimeDir / kelmor::platform::getJavaExecutablePath(), "the JRE executable");
    if (!java) return false;
    const std::optional<path> launcherDir =
        absoluteOrReport(fs, settings.launcherDir, "the core launcher component");
    if (!launcherDir) return false;
    const std::optional<std::string> coreName = coreFileName();
    if (!coreName) {
        SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "StartLibrary: No suitable branch for this OS";
        return false;
    }
    // Built from the resolved folder, so the library is loaded by absolute path and the current
    // directory plays no part in finding it.
    const path core = *launcherDir / *coreName;

    SENTRY_BREADCRUMB(Info, startup) << KELMOR_LOG(Info) << "Starting " << core.toUnixyPath() << " with "
                                     << java->toUnixyPath();
    // std::in_place constructs the plug-in directly inside the optional, with no temporary to move
    // or copy.
    std::optional<LauncherPlugin> plugin(std::in_place, core, LauncherPlugin::LauncherType::Orvalinth);
    if (plugin->status() != LoadStatus::Loaded) {
        // The text is complete before the reset below, because the status comes from the plug-in
        // itself.
        const std::string text =
            "Couldn't load launcher core from " + core.toUnixyPath() + ": " + loadStatusName(plugin->status());
        SENTRY_BREADCRUMB(Error, startup) << KELMOR_LOG(Error) << text;
        kelmor::platform::showMessageBox(text, settings.messageTitle);
        plugin.reset();
        return false;
    }

    const int result = runLoaded(*plugin, settings, *gameData, *java, argc, argv);
    SENTRY_BREADCRUMB(Info, shutdown) << KELMOR_LOG(Info) << "Launcher ended with " << result;
    plugin.reset();  // releases the bundle before returning
    // The launcher's own result does not change this: a run that ended with 7 still gives true.
    return true;
}
