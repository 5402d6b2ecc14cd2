#pragma once
// A private copy of the built application bundle, run as a real process in a fresh home folder.
//
// Each sandbox is a temporary folder holding
//   Orvalinth.app/...             a copy of the build's bundle, with the stand-in updater (or
//                                 what Updater says) at the updater's place
//   home/                         HOME of every run; the per-user data folder lies in
//                                 home/Library/Application Support/orvalinth
//   tmp/                          TMPDIR of every run
//   updater-record.txt, updater-script.txt   the stand-in updater's record and actions
//
// `run` starts the bundle's executable and waits until it has exited and until every process
// that holds its standard output or error has let go of them: the relaunched instance, which
// the workspace service detaches, inherits both, so a run ends only when that instance has
// ended too. Nothing is left running behind a test.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "tests/fixtures/temp_folder.h"

namespace bootstrap_test {

struct RunResult {
    bool exited = false;     // ended by exit (not by a signal, not killed at the deadline)
    int exitStatus = -1;     // 0..255; main's -1 reads 255
    std::string out;         // standard output of every instance, in arrival order
    std::string err;
    bool allEnded = false;   // every holder of the output closed it before the deadline
};

// One run of the stand-in updater, as it recorded itself.
struct UpdaterRun {
    std::string cwd;
    std::string relaunched;                 // the mark it inherited, or "unset"
    std::vector<std::string> descriptors;   // what its open descriptors above 2 refer to
    std::vector<std::string> arguments;     // after its own path
};

class BootstrapSandbox {
public:
    // StandIn: the stand-in program; Missing: nothing; Built: what the build placed there (the
    // real updater, when the build has one).
    enum class Updater { StandIn, Missing, Built };
    explicit BootstrapSandbox(Updater updater = Updater::StandIn);

    std::string root() const;  // the sandbox's own folder
    std::string bundle() const;
    std::string executable() const;
    std::string updaterPlace() const;
    std::string home() const;
    std::string dataFolder() const;
    std::string logFile() const;
    std::string launcherDir() const;
    std::string runtimeDir() const;

    // Copies a sample core variant's "launcher.bundle" folder into `folder` (the launcher
    // folder by default).
    void installCore(const std::string& variantBundle, const std::string& folder = {}) const;
    void writeFile(const std::string& file, const std::string& text) const;
    std::optional<std::string> readFile(const std::string& file) const;

    // The stand-in updater's actions for every run, one per line (see stand_in_updater.cpp).
    void setUpdaterScript(const std::vector<std::string>& lines) const;
    // The actions of run number `run` alone (from 1), in place of the common ones.
    void setUpdaterScript(int run, const std::vector<std::string>& lines) const;
    std::vector<UpdaterRun> updaterRuns() const;

    // The sample core's report in `gameDataDir` (the data folder by default); null when absent.
    Json::Value coreReport(const std::string& gameDataDir = {}) const;

    // `arguments` after the program's path; `environment` is set on top of the sandbox's own (a name
    // given there replaces the inherited value).
    // `wrapper` runs before the executable (its last element is followed by the executable).
    RunResult run(const std::vector<std::string>& arguments,
                  const std::vector<std::pair<std::string, std::string>>& environment = {},
                  const std::vector<std::string>& wrapper = {},
                  std::chrono::seconds deadline = std::chrono::seconds(60)) const;

private:
    kelmor_test::TempFolder root_;
};

// The built-in product-manifest address's port and path (from the build constants).
int builtInManifestPort();
std::string builtInManifestPath();  // without the leading "/"

// The messages of a log file's lines (the text after the line head), in order.
std::vector<std::string> logMessages(const std::string& logText);
// True when some message of the log equals `message`, or begins with it when `prefix` is true.
bool hasMessage(const std::vector<std::string>& messages, const std::string& message, bool prefix = false);

}  // namespace bootstrap_test
