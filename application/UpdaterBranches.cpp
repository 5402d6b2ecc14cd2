// The macOS and Linux branches of the updater mode and the component step they share with
// Windows.
#include "application/UpdaterFlow.h"
#include "application/tasks/UpdateBootstrap.h"
#include "application/tasks/UpdateRecords.h"
#include "application/tasks/UpdateVorpelComponent.h"
#include "platform/Platform.h"

namespace {

// Lies below the run's temporary folder, which by default is the OrvalinthLauncher folder inside
// the system's one. The launcher and the runtime are given this same folder, one after the other.
kelmor::filesystem::path stagingFolder(const Settings& settings) { return settings.tmpDir / "VorpelStaging"; }

// The configuration sets a flag only with its release; a flag without one cannot be acted on.
bool updateComponent(kelmor::net::NetQueue& queue, const std::optional<UpdateEntry>& entry, const std::string& name,
                     const kelmor::filesystem::path& target, const Settings& settings, Window& window) {
    // Tested before the dereference below. The result is the same as for a failed update, so the
    // user sees the component's message box.
    if (!entry) {
        UPDATE_CRUMB_ERROR << "No release is known for " << name << ".";
        return false;
    }
    return UpdateVorpelComponent(queue, *entry, name, target, stagingFolder(settings), window);
}

RelaunchMark thisInstance() { return RelaunchMark::fromEnvironment(); }

}  // namespace

// Updates the launcher, then the runtime, and stops at the first failure. The message box is shown
// here, so the callers add only an event and their result. A launcher already updated is not put
// back when the runtime then fails.
bool updateCommonComponents(kelmor::net::NetQueue& queue, Settings& settings, Window& window,
                            LauncherConfiguration& configuration) {
    const bool jar = kelmor::platform::shouldUseJar();
    if (configuration.shouldUpdateLauncher()) {
        UPDATE_CRUMB_INFO << "Game launcher outdated!";
        // The jar and the core are separate releases but share launcherDir as their target; `jar`
        // also picks the failure text below.
        const auto& entry = jar ? configuration.launcherJavaEntry : configuration.launcherCoreEntry;
        if (!updateComponent(queue, entry, Settings::getApplicationName(), settings.launcherDir, settings, window)) {
            kelmor::platform::showMessageBox(
                jar ? settings.msgUpdateGameLauncherFailed : settings.msgUpdateNativeLauncherFailed,
                settings.messageTitle);
            return false;
        }
    }
    if (configuration.shouldUpdateJavaRuntime()) {
        UPDATE_CRUMB_INFO << "Runtime outdated!";
        if (!updateComponent(queue, configuration.javaRuntimeEntry, "Java runtime", settings.runtimeDir, settings,
                             window)) {
            kelmor::platform::showMessageBox(settings.msgUpdateRuntimeFailed, settings.messageTitle);
            return false;
        }
    }
    return true;
}

// Gives 0 when the branch finishes and 1 after a failure. In a normal run an updated bootstrap
// ends the branch before the components; in a forced run both are handled.
int runMacOSBranch(kelmor::net::NetQueue& queue, Window& window, Settings& settings) {
    LauncherConfiguration configuration(queue, settings, thisInstance());
    if (configuration.shouldUpdateBootstrap()) {
        UPDATE_CRUMB_INFO << "Updating bootstrap...";
        const auto& entry = configuration.bootstrapEntry;
        // A bootstrap update without a release counts as a failure. The test of `entry` must stay
        // first, because the right side dereferences it.
        if (!entry || !UpdateBootstrap(queue, *entry, window, settings)) {
            UPDATE_EVENT_ERROR << "Updating bootstrap failed!";
            kelmor::platform::showMessageBox(settings.msgUpdateNativeLauncherFailed, settings.messageTitle);
            return 1;
        }
        // The relaunched bootstrap decides the components again, but under the relaunch mark a
        // forced update counts as a normal one there: a forced update of them happens now or
        // not at all.
        if (settings.updateBehaviour != UpdateBehaviour::Force) return 0;
        UPDATE_CRUMB_INFO << "Forced update: the components follow the bootstrap in this run.";
    }
    // Reached when the bootstrap needed no update or when the update was forced. With bootstrap
    // and runtime both outdated, a normal run has already returned 0 above, while a forced one
    // updates the runtime here.
    if (!updateCommonComponents(queue, settings, window, configuration)) {
        UPDATE_EVENT_ERROR << "Updating common component failed!";
        return 1;
    }
    return 0;
}

// Unlike on macOS, an outdated bootstrap changes neither the flow nor the result: it leaves a
// warning without a message box, and this same instance goes on to the components.
int runLinuxBranch(kelmor::net::NetQueue& queue, Window& window, Settings& settings) {
    LauncherConfiguration configuration(queue, settings, thisInstance());
    if (configuration.shouldUpdateBootstrap()) {
        SENTRY_BREADCRUMB(Warning, update) << KELMOR_LOG(Warning)
                                           << "The bootstrap needs updating, but we don't know how to do that.";
    }
    if (!updateCommonComponents(queue, settings, window, configuration)) {
        UPDATE_EVENT_ERROR << "Updating common component failed!";
        return 1;
    }
    return 0;
}
