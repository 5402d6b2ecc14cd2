#pragma once
// The launcher core as a loaded plug-in: its bundle, its seven C entry points bound to
// callables with safe defaults, the launcher type it accepted and how far loading got.
//
// Entry points (looked up by these names; text arguments are NUL-terminated UTF-8):
//     int  GetABIVersion()                                        required, must answer 1
//     int  RunLauncher(gameDataDir, javaExecutable, lockDir, argc, argv)   required
//     void SetBootstrapVersionInfo(version, commitHash, buildTime) required
//     void SetBootstrapLicenseInfo(creditsJson)                   optional: absent does nothing
//     void SetLogger(logging::LogHandle*)                         optional: absent does nothing
//     bool SetLauncherType(type)                                  optional: absent answers false
//     void SetUpdateManifestURL(url)                              optional: absent does nothing
//
// The constructor loads and binds in that order and never throws for a missing or bad bundle;
// the outcome is in status(). Only GetABIVersion is called before the three required entry
// points are known to be there. Status LoadErrorNotPresent and LoadErrorABIMismatch release the
// library; LoadErrorBadType and Loaded keep it. For type Orvalinth the core's answer to
// SetLauncherType is not examined, so a core without it loads; Pellaric and Unified need a
// true answer.
//
// The wrapper operations may be called only when status() is Loaded (checked by assert), on
// the thread that made the plug-in. Destruction releases the library first, then the
// callables; nothing of the core is called afterwards.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "filesystem/path.h"
#include "plugin/LibraryLoader.h"
#include "plugin/LoadStatus.h"
#include "plugin/PluginLibrary.h"

namespace logging {
class LogHandle;
}

class LauncherPlugin {
public:
    enum class LauncherType : std::int32_t {
        Orvalinth = 0,  // "orvalinth"
        Pellaric = 1,   // "pellaric"
        Unified = 2,    // "unified"
    };

    // Loads through the platform's loader (bundleLoader()).
    LauncherPlugin(const kelmor::filesystem::path& bundlePath, LauncherType type);
    // Loads through `loader`, which must outlive the constructor call only.
    LauncherPlugin(const kelmor::filesystem::path& bundlePath, LauncherType type, const LibraryLoader& loader);
    LauncherPlugin(const LauncherPlugin&) = delete;
    LauncherPlugin& operator=(const LauncherPlugin&) = delete;

    LoadStatus status() const { return status_; }
    // The type the core accepted; Orvalinth unless it accepted another.
    LauncherType GetLauncherType() const { return launcherType_; }

    int RunLauncher(const std::string& gameDataDir, const std::string& javaExecutable, const std::string& lockDir,
                    int argc, char** argv) const;
    void SetBootstrapVersionInfo(const std::string& version, const std::string& commitHash,
                                 const std::string& buildTime) const;
    void SetBootstrapLicenseInfo(const std::string& creditsJson) const;
    void SetUpdateManifestURL(const std::string& url) const;
    void SetLogger(logging::LogHandle* logger) const;
    int GetABIVersion() const;

    // The text SetLauncherType receives for `type`; null for a value outside the three.
    static const char* launcherTypeText(LauncherType type);

private:
    using RunLauncherFn = int(const char*, const char*, const char*, int, char**);
    using VersionInfoFn = void(const char*, const char*, const char*);
    using TextFn = void(const char*);
    using AbiVersionFn = int();
    using LoggerFn = void(logging::LogHandle*);
    using LauncherTypeFn = bool(const char*);

    // Each step that fails sets the status and answers false.
    bool bindRequired();
    bool negotiateType(LauncherType type);
    // Sets the status, releases the library and answers false.
    bool fail(LoadStatus status);

    LauncherType launcherType_ = LauncherType::Orvalinth;
    std::function<RunLauncherFn> runLauncher_ = [](const char*, const char*, const char*, int, char**) { return 1; };
    std::function<VersionInfoFn> setBootstrapVersionInfo_ = [](const char*, const char*, const char*) {};
    std::function<TextFn> setBootstrapLicenseInfo_ = [](const char*) {};
    // Empty until the last step of loading.
    std::function<TextFn> setUpdateManifestURL_;
    std::function<AbiVersionFn> getABIVersion_ = [] { return -1; };
    std::function<LoggerFn> setLogger_ = [](logging::LogHandle*) {};
    LoadStatus status_ = LoadStatus::NotLoaded;
    // Declared last, so destroyed first.
    std::optional<PluginLibrary> library_;
};
