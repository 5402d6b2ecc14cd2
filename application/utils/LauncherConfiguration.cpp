#include "application/utils/LauncherConfiguration.h"

#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "application/BuildConfig.h"
#include "application/utils/UpdateDecision.h"
#include "application/utils/VersionFile.h"
#include "common/src/net/NetRequest.h"
#include "common/src/net/SaveToString.h"
#include "common/src/net/TransferLimits.h"
#include "common/src/utils/SentryBuilders.h"
#include "common/src/vorpel/ChannelAddress.h"
#include "common/src/vorpel/Product.h"
#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "platform/Platform.h"

namespace {

// These defaults are what remains when neither file supplies a value: stable versions, client id 0
// and the release channel.
struct Preferences {
    vorpel::SelectionStrategy strategy = vorpel::SelectionStrategy::StableVersions;
    unsigned int clientId = 0;
    std::string channel = "release";
};

// The profiles file alone when it names a channel; otherwise the settings file on top of what
// the profiles file already gave.
Preferences readPreferences(const Settings& settings) {
    Preferences found;
    const auto profiles = settings.workDir / "launcher_profiles.json";
    SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info)
                                    << "Using update preferences at path: " << profiles.toUnixyPath();
    if (LauncherConfiguration::readUpdatePreferences(profiles, true, found.strategy, found.clientId, found.channel))
        return found;
    SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info) << "Failed to read update preferences from "
                                    << profiles.toUnixyPath();
    // Only the channel goes back to its default here; a strategy or client id read before the
    // failure stays. If the profiles file gave client id 42 but no channel, 42 remains unless the
    // settings file replaces it.
    found.channel = "release";
    const auto settingsFile = settings.workDir / "launcher_settings.json";
    SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info)
                                    << "Using update preferences at path: " << settingsFile.toUnixyPath();
    if (!LauncherConfiguration::readUpdatePreferences(settingsFile, false, found.strategy, found.clientId,
                                                      found.channel)) {
        SENTRY_EVENT(Error) << KELMOR_LOG(Warning) << "Failed to read update preferences from "
                            << settingsFile.toUnixyPath();
    }
    return found;
}

// The release channel uses the built-in address unchanged; for another name the address is derived
// from that address and the channel.
std::string manifestAddress(const std::string& channel) {
    if (channel == "release") return BuildConfig.updateManifestURL;
    return vorpel::getManifestUrlForChannel("launcher", BuildConfig.updateManifestURL, channel);
}

// The body of the answer, or false when the transfer did not succeed.
bool fetchManifest(kelmor::net::NetQueue& queue, const std::string& address, std::string& body) {
    auto request = std::make_shared<kelmor::net::NetRequest>(address);
    // The bootstrap shows nothing while it waits here, so a server that never finishes must not
    // hold the start for longer than this.
    request->timeoutMs = kelmor::net::limits::productManifestMs;
    auto handler = std::make_shared<kelmor::net::SaveToString>(&body);
    // Far beyond any real product manifest; a body that goes on past it is no manifest.
    handler->maxBytes = std::size_t{256} << 20;
    request->setHandler(std::move(handler));
    // Taken before queuing: the worker may fulfil the promise at once.
    auto completed = request->done.get_future();
    queue.queue_action(request);
    completed.wait();
    return request->status == kelmor::net::NetRequestStatus::Success;
}

// The installed version of the component in `folder`; "unknown" (never a release name) when
// its version file cannot be read, so that the component is installed.
std::string installedVersion(const kelmor::filesystem::path& folder) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    std::string current = "unknown";
    const auto absolute = fs.absolute_path(folder, ec);
    if (!ec) readComponentVersionFile(absolute / ".version", current);
    return current;
}

// Decides one component and writes the decision's messages; `update` is set in every case.
void determineUpdateFor(const std::map<std::string, std::vector<vorpel::Release>>& product,
                        vorpel::SelectionStrategy strategy, const UpdateBehaviour& behaviour, unsigned int clientId,
                        const std::string& component, const std::string& currentVersion, InstalledFrom installedFrom,
                        bool& update, std::optional<UpdateEntry>& entry) {
    ComponentDecision decision =
        decideComponentUpdate(product, strategy, behaviour, clientId, component, currentVersion, installedFrom);
    emit(decision.notes);
    update = decision.update;
    entry = std::move(decision.entry);
}

// After a relaunch the updater before it has already done the repair that "--repair" forces;
// forcing it again would hand off after every relaunch.
UpdateBehaviour behaviourAfter(const RelaunchMark& mark, UpdateBehaviour asked) {
    if (!mark.afterRelaunch() || asked != UpdateBehaviour::Force) return asked;
    SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info)
                                    << "The repair was done before the relaunch; forced updates count as normal ones.";
    return UpdateBehaviour::Normal;
}

// Past the bound nothing hands off again, whatever keeps a component outdated (an updater that
// reports success without installing, a version file that does not give back what was
// written): what is still outdated is named once and left as it is.
void stopAtTheBound(const RelaunchMark& mark, LauncherConfiguration& configuration) {
    if (mark.mayHandOff() || !configuration.needsUpdate()) return;
    std::string outdated;
    const auto name = [&outdated](bool flag, const std::string& component) {
        if (flag) outdated += (outdated.empty() ? "" : ", ") + component;
    };
    name(configuration.updateBootstrap, "launcher-bootstrap");
    name(configuration.updateLauncherCore, "launcher-core");
    name(configuration.updateLauncherJava, "launcher-java");
    name(configuration.updateJavaRuntime, configuration.settings.jreName);
    SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Still outdated after " << mark.handOffs()
                        << " hand-offs to the updater: " << outdated << "; going on without updating.";
    configuration.updateBootstrap = configuration.updateLauncherCore = false;
    configuration.updateLauncherJava = configuration.updateJavaRuntime = false;
}

// The decisions of the three components under the relaunch mark, into `c`.
void decideComponents(const std::map<std::string, std::vector<vorpel::Release>>& components,
                      const Preferences& preferences, const RelaunchMark& mark, LauncherConfiguration& c) {
    if (mark.malformed()) {
        SENTRY_BREADCRUMB(Warning, update) << KELMOR_LOG(Warning) << "The relaunch mark " << RelaunchMark::kVariable
                                           << " holds no hand-off count; it counts as " << mark.handOffs() << ".";
    }
    const UpdateBehaviour behaviour = behaviourAfter(mark, c.settings.updateBehaviour);
    const auto decide = [&](const std::string& component, const std::string& current, InstalledFrom from, bool& update,
                            std::optional<UpdateEntry>& entry) {
        determineUpdateFor(components, preferences.strategy, behaviour, preferences.clientId, component, current, from,
                           update, entry);
    };

    decide("launcher-bootstrap", BuildConfig.version, InstalledFrom::BuildNumber, c.updateBootstrap, c.bootstrapEntry);
    if (mark.afterRelaunch() && c.updateBootstrap) {
        // The updater reported success, yet the manifest still names another bootstrap: handing
        // over again would relaunch for ever.
        SENTRY_EVENT(Error) << KELMOR_LOG(Error)
                            << "launcher-bootstrap still differs from its release after the relaunch; "
                               "the running bootstrap is treated as current.";
        c.updateBootstrap = false;
    }
    const InstalledFrom file = InstalledFrom::VersionFile;
    if (kelmor::platform::shouldUseJar())
        decide("launcher-java", installedVersion(c.settings.launcherDir), file, c.updateLauncherJava,
               c.launcherJavaEntry);
    else
        decide("launcher-core", installedVersion(c.settings.launcherDir), file, c.updateLauncherCore,
               c.launcherCoreEntry);
    decide(c.settings.jreName, installedVersion(c.settings.runtimeDir), file, c.updateJavaRuntime, c.javaRuntimeEntry);
    stopAtTheBound(mark, c);
}

}  // namespace

LauncherConfiguration::LauncherConfiguration(kelmor::net::NetQueue& queue, Settings& settings)
    : LauncherConfiguration(queue, settings, RelaunchMark()) {}

LauncherConfiguration::LauncherConfiguration(kelmor::net::NetQueue& queue, Settings& runSettings,
                                             const RelaunchMark& mark)
    : settings(runSettings) {
    const Preferences preferences = readPreferences(settings);
    const std::string address = manifestAddress(preferences.channel);
    std::fputs((address + "\n").c_str(), stdout);
    std::fflush(stdout);

    std::string body;
    if (!fetchManifest(queue, address, body)) {
        SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Could not get manifest from vorpel backend.";
        return;
    }
    const auto product = vorpel::product::fromVorpelManifestContents(body);
    if (!product.components) {
        SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "Launcher manifest was not valid while checking for updates.";
        return;
    }
    decideComponents(*product.components, preferences, mark, *this);
}

bool LauncherConfiguration::needsUpdate() const {
    return updateBootstrap || updateJavaRuntime || shouldUpdateLauncher();
}

bool LauncherConfiguration::shouldUpdateLauncher() const {
    return kelmor::platform::shouldUseJar() ? updateLauncherJava : updateLauncherCore;
}

// Without a version file installedVersion() gives "unknown". Compared with a release named "2.1"
// that differs, so a later run with Normal behaviour and a usable manifest sets the flags of both
// components. The bootstrap has no part in this, because its version comes from the build
// configuration.
void LauncherConfiguration::invalidateVersions() {
    invalidateVersionFile(settings.launcherDir, "launcher");
    invalidateVersionFile(settings.runtimeDir, "jre");
}
