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
// The relaunch mark (RelaunchMark.h) says how many hand-offs to the updater came before this
// process. After a relaunch the running bootstrap counts as current (should the manifest still
// ask for another one, an error event is recorded instead of setting updateBootstrap) and a
// forced update counts as a normal one, since the updater has just done the repair. Once the
// mark reaches its bound, whatever is still outdated is named in one error event and every flag
// is cleared, so needsUpdate() is false and the bootstrap starts the installed launcher core
// instead of handing off once more.
//
// Main thread only. `settings` must outlive the object.
#include <optional>
#include <string>

#include "application/Settings.h"
#include "application/utils/RelaunchMark.h"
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
    // A first instance (no relaunch mark).
    LauncherConfiguration(kelmor::net::NetQueue& queue, Settings& settings);
    LauncherConfiguration(kelmor::net::NetQueue& queue, Settings& settings, const RelaunchMark& mark);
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
