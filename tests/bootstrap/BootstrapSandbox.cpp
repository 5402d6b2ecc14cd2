/*
 * Builds a throwaway copy of the application bundle in a temporary folder and runs it there as a
 * real process, gathering what it leaves behind. The constructor lays out the folder, the install
 * and script methods then put files into it, and a run hands those places to the program through
 * its environment. A run spawns the program, reads its output until every holder has closed it,
 * then reaps the first process and after it the orphans. The record, report and log readers work
 * on files in the sandbox, so they are of use after a run. The free functions at the end take
 * apart the built-in manifest address and log text.
 */
#include "tests/bootstrap/BootstrapSandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <json/reader.h>

#include "application/BuildConfig.h"

extern char** environ;

namespace bootstrap_test {
namespace fs = std::filesystem;

namespace {

// The order counts: `run` pairs index 0 with the record file and index 1 with the script file.
const char* const kStandInVariables[] = {"KELMOR_STANDIN_RECORD", "KELMOR_STANDIN_SCRIPT"};

// The test process's environment without what a run sets itself (or must not inherit).
std::vector<std::string> baseEnvironment() {
    static const char* const dropped[] = {"HOME", "TMPDIR", "TMP", "TEMP", "TEMPDIR", "KELMOR_RELAUNCHED",
                                          "KELMOR_STANDIN_RECORD", "KELMOR_STANDIN_SCRIPT", "http_proxy",
                                          "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The whole name before the first "=" is compared, so a variable such as "HOMEPAGE"
        // survives the dropping of "HOME".
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const char* d : dropped) drop = drop || name == d;
        if (!drop) kept.push_back(text);
    }
    return kept;
}

// Reads both pipes until each is closed by every process holding it, or the deadline passes.
void drain(int outFd, int errFd, RunResult& result, std::chrono::steady_clock::time_point deadline) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // The cast rounds down, so less than a millisecond left already counts as the deadline
        // reached.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) return;
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors and sets their revents to 0. A hang-up sets revents
            // as well, so the read below still fetches what is left in the pipe before it returns
            // 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // This takes the pipe out of the poll set without closing it; the descriptor
                // belongs to `run`, which closes it.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Reached only when both pipes have ended. The early returns above leave the flag false, which
    // `run` takes as the order to kill.
    result.allEnded = true;
}

// The programs a run starts: the bootstrap (either build, under its bundle name) and the
// stand-in updater, under the updater's name.
bool startedByARun(const std::string& command) {
    // The kernel keeps at most 15 characters of a command name in the stat file. "nativeUpdater"
    // has 13 and fits; a longer name would never compare equal here.
    return command == KELMOR_BUNDLE_EXECUTABLE || command == "nativeUpdater";
}

// Children of this process (relaunched instances come to it as orphans, it being their
// subreaper) that a run started, by pid.
std::vector<pid_t> runChildren() {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process can vanish between the listing and this read; the text is then empty, no
        // parenthesis is found, and the entry is skipped.
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // The command name may itself hold spaces and parentheses, hence the first "(" and the
        // last ")". From "412 (a) b) S 77" the name is "a) b", and the rest from close + 2 is "S
        // 77", giving state S and parent 77.
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && startedByARun(text.substr(open + 1, close - open - 1)))
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Ends (when `kill` is set) and reaps every process a run left behind, so that a relaunch
// chain that would never end cannot outlive its test.
void collectRunChildren(bool kill) {
    // A process ended here may have started another first, which then comes to this one.
    for (int pass = 0; pass < 20; ++pass) {
        // The list is read anew on each pass, since reaping one generation can bring its own
        // children here.
        const std::vector<pid_t> children = runChildren();
        if (children.empty()) return;
        for (pid_t child : children) {
            // Without `kill` the wait below lasts until the child ends by itself. The leading "::"
            // is needed because the parameter hides the function's name.
            if (kill) ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
}

}  // namespace

BootstrapSandbox::BootstrapSandbox(Updater updater) {
    // Relaunched instances are detached from their parent; as their subreaper this process
    // can still wait for them and end them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    fs::copy(KELMOR_BUNDLE_DIR, bundle(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(fs::path(updaterPlace()).parent_path());
    // Removing comes before copying because copy_file refuses an existing target. Removing a file
    // that is not there is no error.
    if (updater != Updater::Built) fs::remove(updaterPlace());
    if (updater == Updater::StandIn) fs::copy_file(KELMOR_STANDIN_UPDATER, updaterPlace());
    fs::create_directories(home());
    fs::create_directories(root_ / "tmp");
}

std::string BootstrapSandbox::root() const { return root_.path().string(); }
std::string BootstrapSandbox::bundle() const { return root_ / "Orvalinth.app"; }
std::string BootstrapSandbox::executable() const { return bundle() + "/Contents/MacOS/" KELMOR_BUNDLE_EXECUTABLE; }
std::string BootstrapSandbox::updaterPlace() const {
    return bundle() + "/Contents/Orvalinth Updater.app/Contents/MacOS/nativeUpdater";
}
std::string BootstrapSandbox::home() const { return root_ / "home"; }
std::string BootstrapSandbox::dataFolder() const {
    return home() + "/Library/Application Support/" + BuildConfig.appDataName;
}
std::string BootstrapSandbox::logFile() const { return dataFolder() + "/launcher_log.txt"; }
std::string BootstrapSandbox::launcherDir() const { return dataFolder() + "/launcher"; }
std::string BootstrapSandbox::runtimeDir() const { return dataFolder() + "/runtime/jre-x64"; }

void BootstrapSandbox::installCore(const std::string& variantBundle, const std::string& folder) const {
    const fs::path target = fs::path(folder.empty() ? launcherDir() : folder) / "launcher.bundle";
    // Clearing the target keeps files of an earlier variant from mixing with the new one. A
    // ".version" file lies beside the bundle folder and is untouched.
    fs::remove_all(target);
    fs::create_directories(target.parent_path());
    fs::copy(variantBundle, target, fs::copy_options::recursive);
}

void BootstrapSandbox::writeFile(const std::string& file, const std::string& text) const {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// An existing but empty file gives an empty string, not nullopt, so callers can tell it from a
// missing one.
std::optional<std::string> BootstrapSandbox::readFile(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void BootstrapSandbox::setUpdaterScript(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    writeFile(root_ / "updater-script.txt", text);
}

// The run number becomes a suffix: run 2 is written to "updater-script.txt.2", beside the common
// script.
void BootstrapSandbox::setUpdaterScript(int run, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    writeFile((root_ / "updater-script.txt") + "." + std::to_string(run), text);
}

std::vector<UpdaterRun> BootstrapSandbox::updaterRuns() const {
    std::vector<UpdaterRun> runs;
    // A "run" line opens a new entry and the lines after it fill that entry; lines before the
    // first "run" and unknown keys are ignored.
    for (const std::string& line : kelmor_test::readLines(root_ / "updater-record.txt")) {
        const auto take = [&line](const char* key, std::string& into) {
            const std::string prefix = std::string(key) + "=";
            // Searching backwards from position 0 is a starts-with test. Only the key is cut off,
            // so "arg=--lockDir=/l" yields "--lockDir=/l" with its own "=" intact.
            if (line.rfind(prefix, 0) != 0) return false;
            into = line.substr(prefix.size());
            return true;
        };
        std::string value;
        if (line == "run") runs.emplace_back();
        else if (runs.empty()) continue;
        else if (take("cwd", value)) runs.back().cwd = value;
        else if (take("relaunched", value)) runs.back().relaunched = value;
        else if (take("fd", value)) runs.back().descriptors.push_back(value);
        else if (take("arg", value)) runs.back().arguments.push_back(value);
    }
    return runs;
}

Json::Value BootstrapSandbox::coreReport(const std::string& gameDataDir) const {
    const auto text = readFile((gameDataDir.empty() ? dataFolder() : gameDataDir) + "/sample_core_report.json");
    Json::Value report;
    if (!text) return report;
    Json::CharReaderBuilder builder;
    std::istringstream in(*text);
    std::string errors;
    // A failed parse may leave `report` partly filled, so a new null value is returned, the same
    // as for a missing file.
    if (!Json::parseFromStream(builder, in, &report, &errors)) return Json::Value();
    return report;
}

RunResult BootstrapSandbox::run(const std::vector<std::string>& arguments,
                                const std::vector<std::pair<std::string, std::string>>& environment,
                                const std::vector<std::string>& wrapper, std::chrono::seconds deadline) const {
    std::vector<std::string> argvText = wrapper;
    argvText.push_back(executable());
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    // A variable the caller gives replaces the inherited one and the sandbox's own (getenv takes
    // the first).
    const auto given = [&environment](const std::string& entry) {
        // The "=" is part of the comparison, so a given "HOME" does not displace a longer name
        // that begins with it.
        for (const auto& [name, value] : environment)
            if (entry.rfind(name + "=", 0) == 0) return true;
        return false;
    };
    std::vector<std::string> envText;
    for (std::string& inherited : baseEnvironment())
        if (!given(inherited)) envText.push_back(std::move(inherited));
    for (std::string own : {"HOME=" + home(), "TMPDIR=" + (root_ / "tmp"),
                            std::string(kStandInVariables[0]) + "=" + (root_ / "updater-record.txt"),
                            std::string(kStandInVariables[1]) + "=" + (root_ / "updater-script.txt")})
        if (!given(own)) envText.push_back(std::move(own));
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);

    // These arrays point into the strings of argvText and envText, which must not change from here
    // until the spawn.
    std::vector<char*> argv, envp;
    for (std::string& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    RunResult result;
    int out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the program, where they would show up
    // among the updater's descriptors. The copies made by dup2 onto 1 and 2 lose the flag and stay
    // open.
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    // argv[0] is the wrapper's first element when there is one, and it may be a bare name found
    // through PATH. The call returns an error number, with 0 for success.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // This process's write ends had to be closed first; while it held them, the pipes would never
    // report their end.
    if (spawned == 0) drain(out[0], err[0], result, std::chrono::steady_clock::now() + deadline);
    ::close(out[0]);
    ::close(err[0]);
    if (spawned != 0) return result;

    int status = 0;
    // The process may have exited already while a relaunched instance holds the output. Its pid
    // stays reserved until the waitpid below, so the signal cannot hit another process.
    if (!result.allEnded) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    // The status is that of the process spawned here; a relaunched instance's status is not seen.
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    collectRunChildren(!result.allEnded);
    return result;
}

int builtInManifestPort() {
    const std::string url = BuildConfig.updateManifestURL;
    const auto hostStart = url.find("://") + 3;
    // The search starts behind "://", so the scheme's own colon is not taken for the port's.
    const auto colon = url.find(':', hostStart);
    const auto slash = url.find('/', hostStart);
    // A colon behind the first slash belongs to the path, so the scheme decides the port. For a
    // host part "h:8080/m" the text between colon and slash, "8080", is converted.
    if (colon == std::string::npos || colon > slash) return url.rfind("https", 0) == 0 ? 443 : 80;
    return std::stoi(url.substr(colon + 1, slash - colon - 1));
}

std::string builtInManifestPath() {
    const std::string url = BuildConfig.updateManifestURL;
    // The leading slash is left out, so callers put their own before it: "h:8080/a/b" gives "a/b".
    return url.substr(url.find('/', url.find("://") + 3) + 1);
}

std::vector<std::string> logMessages(const std::string& logText) {
    std::vector<std::string> messages;
    std::istringstream in(logText);
    for (std::string line; std::getline(in, line);) {
        // The first ")] " ends the line head, and 3 is its length: "x (1)] Launcher ended" gives
        // "Launcher ended". A line without a head, such as the second line of a message, is kept
        // whole.
        const auto end = line.find(")] ");
        messages.push_back(end == std::string::npos ? line : line.substr(end + 3));
    }
    return messages;
}

bool hasMessage(const std::vector<std::string>& messages, const std::string& message, bool prefix) {
    for (const std::string& m : messages)
        if (prefix ? m.rfind(message, 0) == 0 : m == message) return true;
    return false;
}

}  // namespace bootstrap_test
