/*
 * Turns the process arguments into the fields of one run in a fixed chain of steps. The options
 * are read first, then the current folder is changed, then the work folder is defaulted and
 * checked, and the remaining folders are derived and created; later steps read fields that earlier
 * ones filled in. One error code is passed through the folder helpers, which turn a failure into a
 * text field or drop it, so a folder that cannot be used does not stop the chain.
 */
#include "application/Settings.h"

#include <string_view>
#include <system_error>

#include "application/BuildConfig.h"
#include "application/ComponentFolders.h"
#include "application/PrivateFolder.h"
#include "filesystem/file_status.h"
#include "filesystem/posix_filesystem.h"
#include "platform/Platform.h"

namespace {

using kelmor::filesystem::path;

// Options are ASCII, so only ASCII letters fold; this keeps the match the same whatever locale
// the user runs under (commonSetup adopts the environment's locale just before).
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An option matches any element that begins with it, so "--workDirectory=/d" sets the work folder
// too, while "--work" is shorter than the option and does not match.
bool startsWithCaseInsensitive(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (foldAscii(text[i]) != foldAscii(prefix[i])) return false;
    }
    return true;
}

}  // namespace

// `argument` must point at an element of `*args`, since the position after it is compared with
// that vector's end.
std::optional<std::string> Settings::parseCommandLineArgument(std::vector<std::string>::const_iterator argument) const {
    const auto sign = argument->find('=');
    // Splits at the first "=", so "--workDir=/a=b" gives "/a=b", and "--workDir=" gives an empty
    // text rather than the next element.
    if (sign != std::string::npos) return argument->substr(sign + 1);
    // The next element is only read here; the option loop still examines it in its turn.
    const auto next = argument + 1;
    if (next != args->cend()) return *next;
    return std::nullopt;
}

namespace {

// Every element is examined, values included, so "--workDir --skipUpdate" sets both.
void readOptions(Settings& settings) {
    const std::vector<std::string>& arguments = *settings.args;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
        const std::string& element = *it;
        if (startsWithCaseInsensitive(element, "--workDir")) {
            if (const auto value = settings.parseCommandLineArgument(it))
                settings.workDir = path::fromUnixyPath(*value);
        } else if (startsWithCaseInsensitive(element, "--tmpDir")) {
            if (const auto value = settings.parseCommandLineArgument(it)) settings.tmpDir = path::fromUnixyPath(*value);
        } else if (startsWithCaseInsensitive(element, "--lockDir")) {
            if (const auto value = settings.parseCommandLineArgument(it))
                settings.lockDir = path::fromUnixyPath(*value);
        } else if (startsWithCaseInsensitive(element, "--skipUpdate")) {
            settings.updateBehaviour = UpdateBehaviour::Skip;
        } else if (startsWithCaseInsensitive(element, "--repair")) {
            // Skip wins in either order: with "--repair --skipUpdate" it replaces Force
            // afterwards, and with "--skipUpdate --repair" this test keeps it.
            if (settings.updateBehaviour != UpdateBehaviour::Skip) settings.updateBehaviour = UpdateBehaviour::Force;
        } else if (startsWithCaseInsensitive(element, "--launcherComponentDir")) {
            // A component folder of the user's own is never overwritten by an update.
            if (const auto value = settings.parseCommandLineArgument(it)) {
                // deriveFolders finds this field filled and keeps it. The Skip set along with it
                // covers the whole run, so the runtime is not updated either, even with
                // "--repair".
                settings.launcherDir = path::fromUnixyPath(*value);
                settings.updateBehaviour = UpdateBehaviour::Skip;
            }
        }
    }
}

void enterApplicationDir(Settings& settings, const kelmor::filesystem::base_filesystem& fs, std::error_code& ec) {
    // After a failure the current folder is unchanged, so relative folders then refer to the one
    // that was current before.
    if (fs.chdir(settings.applicationDir, ec)) return;
    settings.applicationDirectoryError = "Cannot access application directory \"" +
                                         settings.applicationDir.toUnixyPath() + "\". Error message: " + ec.message();
    ec.clear();
}

// Runs before the folders are created, so a work folder that is missing at start stays
// reported for the whole run. A missing folder is not an error of the status query, so its
// text has no message part.
void checkWorkDir(Settings& settings, const kelmor::filesystem::base_filesystem& fs, std::error_code& ec) {
    // The && leaves a missing folder uncreated here; createFolders tries to make it later, but the
    // error text stays. For an existing directory the mkdir call decides the outcome.
    const bool usable = fs.status(settings.workDir, ec).type == kelmor::filesystem::file_type::directory &&
                        fs.recursive_mkdir(settings.workDir, ec);
    if (usable) return;
    settings.startDirectoryError = "Cannot start Orvalinth in \"" + settings.workDir.toUnixyPath() +
                                   "\": the specified path is not a valid directory.";
    if (ec) settings.startDirectoryError += " Error message: \"" + ec.message() + "\"";
    ec.clear();
}

// Needs workDir, applicationDir and jreName filled in. launcherDir is both input and result: the
// folder from the command line, or an empty path, goes in and the final folder comes out.
void deriveFolders(Settings& settings, const kelmor::filesystem::base_filesystem& fs, std::error_code& ec) {
    const ComponentFolders folders =
        componentFolders(kelmor::platform::isOSX(), kelmor::platform::isLinux(), settings.workDir,
                         settings.applicationDir, settings.launcherDir, settings.jreName);
    settings.launcherDir = folders.launcherDir;
    settings.runtimeDir = folders.runtimeDir;
    // The launcher's own subfolder is added only to the system's temporary folder; a folder given
    // with "--tmpDir" is used as it stands.
    if (settings.tmpDir.empty()) {
        settings.tmpDir = fs.temp_directory_path(ec) / "OrvalinthLauncher";
        ec.clear();
    }
}

// Failures are left to the steps that need the folders; they report their own.
void createFolders(const Settings& settings, const kelmor::filesystem::base_filesystem& fs, std::error_code& ec) {
    // Only the temporary folder is made through makePrivateFolder; the other two get whatever mode
    // the file system object uses. runtimeDir is not created here.
    if (!fs.exists(settings.tmpDir, ec)) makePrivateFolder(fs, settings.tmpDir, ec);
    // A failure with the temporary folder must not be carried into the calls that follow.
    ec.clear();
    if (!fs.exists(settings.workDir, ec)) fs.recursive_mkdir(settings.workDir, ec);
    if (!fs.exists(settings.launcherDir, ec)) fs.recursive_mkdir(settings.launcherDir, ec);
}

void makeUserTexts(Settings& settings) {
    settings.messageTitle = Settings::getStringFromGame("<game> Launcher");
    settings.msgNotWritable = Settings::getStringFromGame(
        "Unable to start <game>, if you are running from a dmg, please drag to Applications and try again");
    settings.msgNetworkInitFailed = Settings::getStringFromGame("Unable to initialize the network library.");
    settings.msgUpdateNativeLauncherFailed = Settings::getStringFromGame("Unable to update the <game> Native Launcher");
    settings.msgUpdateGameLauncherFailed = Settings::getStringFromGame("Unable to update the <game> Game Launcher");
    settings.msgUpdateRuntimeFailed = Settings::getStringFromGame("Unable to update the <game> Runtime Environment");
    settings.msgStartRuntimeFailed = Settings::getStringFromGame(
        "Unable to start the <game> Runtime Environment. This is most likely caused by a corruption. Please try to "
        "reinstall <game>.");
}

}  // namespace

// The member initialisers run before anything is appended, so executablePath is found from the
// arguments as the caller passed them.
Settings::Settings(std::vector<std::string>& arguments)
    : executablePath(kelmor::platform::getApplicationExecutableName(arguments)),
      jarName("launcher.jar"),
      args(&arguments) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;

    // Appended before readOptions takes iterators into the vector, because growing it may
    // invalidate them.
    arguments.push_back("--nativeLauncherVersion");
    arguments.push_back(BuildConfig.version);
    readOptions(*this);

    applicationDir = kelmor::platform::getApplicationDir(arguments);
    // Comes before checkWorkDir and createFolders, whose calls resolve relative folders against
    // the current folder.
    enterApplicationDir(*this, fs, ec);

    is64 = kelmor::platform::is64Compatible();
    // Chosen before deriveFolders, which ends runtimeDir with this name, as in runtime/jre-x64.
    jreName = is64 ? "jre-x64" : "jre-x86";

    // Applied after the options were read, so the per-user folder is used only when workDir is
    // still empty.
    if (workDir.empty()) workDir = getAppDataFolder();
    checkWorkDir(*this, fs, ec);
    deriveFolders(*this, fs, ec);
    createFolders(*this, fs, ec);

    javaMainClass = BuildConfig.javaMainClass;
    makeUserTexts(*this);
}
