#pragma once
// The options and folders of one run, computed once from the process arguments, the platform
// queries and the build constants.
//
// Construction never fails. It appends "--nativeLauncherVersion" and the build number to the
// caller's argument vector, makes the application folder the process's current folder (so
// relative folders on the command line refer to it), and creates the temporary, work and
// launcher folders when they are missing. A work folder or application folder that cannot be
// used is reported only through `startDirectoryError` / `applicationDirectoryError`.
//
// Options ("--workDir", "--tmpDir", "--lockDir", "--skipUpdate", "--repair",
// "--launcherComponentDir") are matched by a prefix compared without regard to ASCII case, in
// that order, over every element including the program's path and the appended pair. A value
// follows "=" in the same element or is the next element, which is still examined in its turn.
// "--nativeStartupPath" and "--nativeExecutable" are read by the platform queries instead.
//
//     args: /x/app --WORKDIR=data --repair
//     gives workDir = data (relative: the folder data inside the application folder),
//     updateBehaviour = Force, launcherDir = workDir/launcher, runtimeDir = workDir/runtime/jre-x64,
//     tmpDir = <temporary folder>/OrvalinthLauncher, and args gains
//     "--nativeLauncherVersion", BuildConfig.version.
//
// Main thread only (it changes the process's current folder). After construction nothing
// changes a field.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filesystem/path.h"

enum class UpdateBehaviour : std::uint32_t {
    Skip = 0,    // no component is updated
    Normal = 1,  // a component is updated when the chosen release differs from the installed one
    Force = 2,   // every component with a known release is updated
};

class Settings {
public:
    // `args` holds every process argument, the program's path first; it must outlive this object.
    explicit Settings(std::vector<std::string>& args);

    bool checkValidStartDirectory() const { return startDirectoryError.empty(); }
    bool checkValidApplicationDirectory() const { return applicationDirectoryError.empty(); }

    // From the first element that begins with "--" to the end, without the elements that are
    // exactly "--repair" or "--skipUpdate"; empty when no element begins with "--".
    std::vector<std::string> getJavaArguments() const;

    // The value of the option at `argument`: the text after its first "=", else the next
    // element of `args`, else none.
    std::optional<std::string> parseCommandLineArgument(std::vector<std::string>::const_iterator argument) const;

    // The per-user data folder named by the build constants.
    static kelmor::filesystem::path getAppDataFolder();
    // "Legacy Java launcher" where the launcher starts as a jar, else "Orvalinth launcher".
    static std::string getApplicationName();
    // `text` with every "<game>" replaced by the game's name.
    static std::string getStringFromGame(const std::string& text);
    // Replaces every occurrence of `from`, never searching inserted text again. An empty `from`
    // leaves the text unchanged.
    static std::string replaceString(std::string text, const std::string& from, const std::string& to);

    kelmor::filesystem::path applicationDir;
    kelmor::filesystem::path workDir;
    kelmor::filesystem::path executablePath;
    std::string jarName;
    std::string javaMainClass;
    kelmor::filesystem::path launcherDir;
    kelmor::filesystem::path runtimeDir;
    std::string jreName;
    kelmor::filesystem::path tmpDir;
    std::optional<kelmor::filesystem::path> lockDir;
    bool is64 = false;
    UpdateBehaviour updateBehaviour = UpdateBehaviour::Normal;
    std::string msgUpdateNativeLauncherFailed;
    std::string msgUpdateGameLauncherFailed;
    std::string msgUpdateRuntimeFailed;
    std::string msgStartRuntimeFailed;
    std::string msgNotWritable;
    std::string msgNetworkInitFailed;
    std::string startDirectoryError;
    std::string applicationDirectoryError;
    std::string messageTitle;
    std::vector<std::string>* args;
};
