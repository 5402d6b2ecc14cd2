/*
 * Loads the launcher core and forwards calls to it through std::function members bound to its C
 * symbols. The constructor opens the library, binds the required entry points, then two optional
 * ones, agrees on a launcher type and sets Loaded as its last act. A failing step records its
 * status and ends loading there, so members bound later keep their initial values. The wrappers
 * turn strings into C pointers and assert that loading got to the end.
 */
#include "plugin/LauncherPlugin.h"

#include <cassert>

namespace {

// A missing symbol stays null through the cast, so callers test the result. Nothing checks Fn
// against the real function, so it must match the core's signature exactly.
template <typename Fn>
Fn* symbolAs(PluginLibrary& library, const char* name) {
    return reinterpret_cast<Fn*>(library.getSymbol(name));
}

// Takes the place of a missing SetLauncherType, so negotiateType has one path for both cases.
bool refuseEveryType(const char*) { return false; }

}  // namespace

LauncherPlugin::LauncherPlugin(const kelmor::filesystem::path& bundlePath, LauncherType type)
    : LauncherPlugin(bundlePath, type, bundleLoader()) {}

LauncherPlugin::LauncherPlugin(const kelmor::filesystem::path& bundlePath, LauncherType type,
                               const LibraryLoader& loader) {
    library_.emplace(bundlePath, loader);
    if (!library_->loaded()) {
        fail(LoadStatus::LoadErrorNotPresent);
        return;
    }
    if (!bindRequired()) return;

    // Optional: an absent one keeps its do-nothing default.
    if (auto* license = symbolAs<TextFn>(*library_, "SetBootstrapLicenseInfo")) setBootstrapLicenseInfo_ = license;
    if (auto* logger = symbolAs<LoggerFn>(*library_, "SetLogger")) setLogger_ = logger;

    // The type is settled after the license and logger hooks are bound, so those stay bound even
    // when it is refused.
    if (!negotiateType(type)) return;

    // Assigned either way, since this member has no default of its own and an empty std::function
    // throws when called.
    auto* manifest = symbolAs<TextFn>(*library_, "SetUpdateManifestURL");
    setUpdateManifestURL_ = manifest ? std::function<TextFn>(manifest) : std::function<TextFn>([](const char*) {});
    status_ = LoadStatus::Loaded;
}

bool LauncherPlugin::bindRequired() {
    auto* abiVersion = symbolAs<AbiVersionFn>(*library_, "GetABIVersion");
    if (!abiVersion) return fail(LoadStatus::LoadErrorABIMismatch);
    getABIVersion_ = abiVersion;
    // A core with another version is turned away before its other required symbols are looked up.
    if (abiVersion() != 1) return fail(LoadStatus::LoadErrorABIMismatch);

    auto* run = symbolAs<RunLauncherFn>(*library_, "RunLauncher");
    if (!run) return fail(LoadStatus::LoadErrorABIMismatch);
    runLauncher_ = run;

    auto* versionInfo = symbolAs<VersionInfoFn>(*library_, "SetBootstrapVersionInfo");
    if (!versionInfo) return fail(LoadStatus::LoadErrorABIMismatch);
    setBootstrapVersionInfo_ = versionInfo;
    return true;
}

bool LauncherPlugin::negotiateType(LauncherType type) {
    auto* setType = symbolAs<LauncherTypeFn>(*library_, "SetLauncherType");
    if (!setType) setType = &refuseEveryType;
    switch (type) {
        case LauncherType::Orvalinth:
            // The default type: the core's answer does not matter.
            setType(launcherTypeText(type));
            return true;
        case LauncherType::Pellaric:
        case LauncherType::Unified:
            // On refusal launcherType_ keeps its default, so it does not show the type that was
            // asked for.
            if (!setType(launcherTypeText(type))) {
                // The library stays: the caller may still want to know what it was.
                status_ = LoadStatus::LoadErrorBadType;
                return false;
            }
            launcherType_ = type;
            return true;
    }
    return true;  // an unknown value asks nothing and keeps Orvalinth
}

// The false answer lets a failing step record its status and return in one statement.
bool LauncherPlugin::fail(LoadStatus status) {
    status_ = status;
    library_.reset();
    return false;
}

const char* LauncherPlugin::launcherTypeText(LauncherType type) {
    switch (type) {
        case LauncherType::Orvalinth: return "orvalinth";
        case LauncherType::Pellaric: return "pellaric";
        case LauncherType::Unified: return "unified";
    }
    return nullptr;
}

// The pointers borrow the caller's strings for the length of the call; the core's result is
// returned unchanged.
int LauncherPlugin::RunLauncher(const std::string& gameDataDir, const std::string& javaExecutable,
                                const std::string& lockDir, int argc, char** argv) const {
    assert(status_ == LoadStatus::Loaded && "RunLauncher on a plug-in that did not load");
    return runLauncher_(gameDataDir.c_str(), javaExecutable.c_str(), lockDir.c_str(), argc, argv);
}

void LauncherPlugin::SetBootstrapVersionInfo(const std::string& version, const std::string& commitHash,
                                             const std::string& buildTime) const {
    assert(status_ == LoadStatus::Loaded && "SetBootstrapVersionInfo on a plug-in that did not load");
    setBootstrapVersionInfo_(version.c_str(), commitHash.c_str(), buildTime.c_str());
}

void LauncherPlugin::SetBootstrapLicenseInfo(const std::string& creditsJson) const {
    assert(status_ == LoadStatus::Loaded && "SetBootstrapLicenseInfo on a plug-in that did not load");
    setBootstrapLicenseInfo_(creditsJson.c_str());
}

void LauncherPlugin::SetUpdateManifestURL(const std::string& url) const {
    assert(status_ == LoadStatus::Loaded && "SetUpdateManifestURL on a plug-in that did not load");
    setUpdateManifestURL_(url.c_str());
}

// The handle is passed on as is; this class neither keeps nor frees it.
void LauncherPlugin::SetLogger(logging::LogHandle* logger) const {
    assert(status_ == LoadStatus::Loaded && "SetLogger on a plug-in that did not load");
    setLogger_(logger);
}

int LauncherPlugin::GetABIVersion() const {
    assert(status_ == LoadStatus::Loaded && "GetABIVersion on a plug-in that did not load");
    return getABIVersion_();
}
