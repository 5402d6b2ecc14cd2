#pragma once
// The update decision of one run.
//
// The constructor reads the update preferences in the work folder ("launcher_profiles.json",
// else "launcher_settings.json"), prints the product-manifest address with a line end on
// standard output, fetches that manifest through `queue` (blocking until the request has
// completed) and decides, for the bootstrap, the launcher (the native core here, the Java
// launcher where the platform uses a jar) and the Java runtime, which release would be
// installed and whether it must be installed now. It never fails: a missing or unreadable
// manifest leaves every entry absent and every flag false. Nothing changes the decision
// afterwards. Every step is logged and recorded (category "update").
//
// A relaunched instance (the bootstrap started again after the updater succeeded) is built
// with Instance::Relaunched: it treats the running bootstrap as current. Should the manifest
// still ask for a different bootstrap, it records an error event instead of setting
// updateBootstrap, so a bootstrap that the updater could not replace never hands over again
// and again. The bootstrap marks the relaunch by setting the environment variable named by
// kRelaunchedVariable to "1"; relaunchedFromEnvironment() reads it back.
//
// Main thread only. `settings` must outlive the object.
#include <optional>
#include <string>

#include "application/Settings.h"
#include "common/src/net/NetQueue.h"
#include "common/src/vorpel/SelectionStrategy.h"
#include "filesystem/path.h"

// The release chosen for one component.
struct UpdateEntry {
    std::string version;  // the release's version name
    std::string url;      // address of its release manifest
    std::string sha1;     // expected SHA-1 of that release manifest, hexadecimal
};

class LauncherConfiguration {
public:
    enum class Instance {
        First,       // an ordinary start: the bootstrap is decided like every component
        Relaunched,  // started again after a successful update: the bootstrap counts as current
    };

    static constexpr const char* kRelaunchedVariable = "KELMOR_RELAUNCHED";
    // Relaunched when the variable holds exactly "1", else First.
    static Instance relaunchedFromEnvironment();

    LauncherConfiguration(kelmor::net::NetQueue& queue, Settings& settings);
    LauncherConfiguration(kelmor::net::NetQueue& queue, Settings& settings, Instance instance);
    LauncherConfiguration(const LauncherConfiguration&) = delete;
    LauncherConfiguration& operator=(const LauncherConfiguration&) = delete;

    bool needsUpdate() const;
    bool shouldUpdateBootstrap() const { return updateBootstrap; }
    // The Java launcher's flag where the platform uses a jar, else the launcher core's.
    bool shouldUpdateLauncher() const;
    bool shouldUpdateJavaRuntime() const { return updateJavaRuntime; }
    bool canRunWithoutConfig() const { return true; }

    // Removes the ".version" files of the launcher and runtime folders, so the next run
    // reinstalls both. Failures are recorded, never thrown.
    void invalidateVersions();

    // Reads one preference file into the three outputs. True only when the file was read and
    // parsed and held a channel text at its place ("settings"."channel" in the profiles file,
    // "channel" in the settings file); values read before a failure stay in the outputs. The
    // file's text is logged as one hidden line. Any content is safe to pass.
    static bool readUpdatePreferences(const kelmor::filesystem::path& file, bool isProfiles,
                                      vorpel::SelectionStrategy& strategy, unsigned int& clientId,
                                      std::string& channel);

    std::optional<UpdateEntry> bootstrapEntry;
    bool updateBootstrap = false;
    std::optional<UpdateEntry> launcherCoreEntry;
    bool updateLauncherCore = false;
    std::optional<UpdateEntry> launcherJavaEntry;
    bool updateLauncherJava = false;
    std::optional<UpdateEntry> javaRuntimeEntry;
    bool updateJavaRuntime = false;
    Settings& settings;
};
