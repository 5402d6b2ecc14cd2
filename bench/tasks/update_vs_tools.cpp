// The component update driver on a real tree against curl | xz | tar of the same tree from the
// same loopback server (bench/README.md).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application/tasks/VorpelUpdate.h"
#include "bench/util/bench_tools.h"
#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/vorpel/Manifests.h"
#include "logging/Log.h"
#include "tests/fixtures/content_backend_process.h"

namespace {

namespace fs = std::filesystem;

// `peakKiB` is ru_maxrss, which Linux gives in KiB. `ok` starts false, so a measurement counts
// only after a child has exited with 0.
struct Measure {
    double seconds = 0;
    long peakKiB = 0;  // the largest process of the run
    bool ok = false;
};

// Runs argv as a child with its output elsewhere; wall time and the child's peak memory.
Measure runChild(const std::vector<std::string>& args, const std::string& out) {
    Measure m;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened with "w", so the file holds the output of the latest run only.
        std::FILE* sink = std::fopen(out.c_str(), "w");
        if (sink) {
            ::dup2(fileno(sink), 1);
            ::dup2(fileno(sink), 2);
        }
        // The pointers lead into the strings of `args`, which the child has in its own copy of
        // memory until exec replaces it. execvp needs the null pointer at the end.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // wait4 reports on the child together with the descendants it has waited for, and the peak is
    // that of the largest one, not their sum. For a shell pipeline this is the biggest of its
    // programs, so it understates what they use together.
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    // A child ended by a signal has no exit code, hence both tests. A program that could not be
    // started ends with 127 and fails here too.
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// Best of `runs`, each into a fresh (removed beforehand, outside the timing) folder.
Measure best(int runs, const fs::path& target, const std::vector<std::string>& args, const std::string& out) {
    Measure winner;
    // Any real run is faster than this, so the first one becomes the winner.
    winner.seconds = 1e300;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(target);
        fs::create_directories(target);
        const Measure m = runChild(args, out);
        if (!m.ok) {
            std::fprintf(stderr, "run failed: %s (see %s)\n", args[0].c_str(), out.c_str());
            std::exit(1);
        }
        if (m.seconds < winner.seconds) winner = m;
    }
    return winner;
}

// The update itself, in a process of its own so that its peak memory is its own.
int childUpdate(const std::string& url, const std::string& sha1, const std::string& target, const std::string& staging,
                const std::string& logFile) {
    // Appends, so the log gathers all update runs of the benchmark. The handler is set before the
    // network and the update start, so their messages arrive there, and it refers to `log`, which
    // must outlive its use.
    std::ofstream log(logFile, std::ios::app);
    logging::setLogHandler([&log](std::string_view line) { log << line << '\n'; });
    // 2 stands for a network that did not start and 1 for a failed update; the parent treats both
    // as a failed run.
    if (!kelmor::net::initialize()) return 2;
    vorpel::init();
    kelmor::net::NetQueue queue;
    UpdateEntry entry{"bench", url, sha1};
    const bool ok = vorpelUpdate(queue, entry, kelmor::filesystem::path::fromUnixyPath(target),
                                 kelmor::filesystem::path::fromUnixyPath(staging), nullptr, nullptr);
    return ok ? 0 : 1;
}

// A copy of `tree` without the links that are rooted or lead outside it (a release refuses them).
void copyTree(const fs::path& tree, const fs::path& copy) {
    // `cp -a` onto an existing folder would put the tree inside it, one level too deep.
    fs::remove_all(copy);
    bench::run_or_exit("cp -a '" + tree.string() + "' '" + copy.string() + "'");
    const fs::path root = fs::canonical(copy);
    // Links are collected first and removed after the walk, so the tree does not change under the
    // iterator.
    std::vector<fs::path> drop;
    for (auto it = fs::recursive_directory_iterator(copy); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_symlink()) continue;
        const fs::path content = fs::read_symlink(it->path());
        // A relative link counts from the folder that holds it, and weakly_canonical also accepts
        // a target that does not exist. For bin/x, "../lib/a" gives "lib/a" below the root and
        // stays; "../../lib" gives "../lib", whose first part is "..", and is dropped.
        const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / content);
        const auto rel = resolved.lexically_relative(root);
        if (content.is_absolute() || rel.empty() || *rel.begin() == "..") drop.push_back(it->path());
    }
    for (const fs::path& p : drop) fs::remove(p);
    std::printf("%s: %zu links left out\n", tree.c_str(), drop.size());
}

// Plain text search, not a JSON parser: it relies on exactly one space after the colon and on
// values without escaped quotes. Starting at "manifest" passes over equal names printed earlier.
// In "manifest": {"sha1": "ab12"} the name sha1 yields ab12; a missing field, or no manifest at
// all, yields an empty string.
std::string field(const std::string& json, const std::string& name) {
    // The printed entry holds "name": "value" once per field of the manifest object.
    const std::string key = "\"" + name + "\": \"";
    const std::size_t manifest = json.find("\"manifest\"");
    const std::size_t at = json.find(key, manifest);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    return json.substr(from, json.find('"', from) - from);
}

long long servedBytes(const fixtures::ContentBackendProcess& backend) {
    long long total = 0;
    for (const std::string& line : backend.requestLog()) {
        const std::size_t at = line.find("\"bytes\": ");
        // 9 is the length of the searched text including its final space, so atoll starts at the
        // first digit and stops after the number. Lines without the text add nothing.
        if (at != std::string::npos) total += std::atoll(line.c_str() + at + 9);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    // The program starts itself again for each update; the seven arguments are its name,
    // "--child", URL, hash, target, staging folder and log. This test comes before the normal
    // arguments are read, which would take "--child" for a folder.
    if (argc == 7 && std::string(argv[1]) == "--child") return childUpdate(argv[2], argv[3], argv[4], argv[5], argv[6]);
    // The resolved path of the running binary, so the child starts whatever the current folder or
    // the way this program was called.
    const std::string self = fs::canonical("/proc/self/exe");
    const fs::path work = fs::path(bench::work_folder(argc, argv)) / "kelmor-update-bench";
    const fs::path treeB = argc > 2 ? argv[2] : "/usr/lib/jvm/temurin-25-jdk-amd64";
    const fs::path treeA = argc > 3 ? argv[3] : "/usr/lib/jvm/java-17-openjdk-amd64";
    // "raw" skips everything that needs LZMA compression, the slow part of the preparation.
    const bool rawOnly = argc > 4 && std::string(argv[4]) == "raw";
    // Clears what a run that ended early may have left behind.
    fs::remove_all(work);
    fs::create_directories(work);
    copyTree(treeB, work / "B");
    copyTree(treeA, work / "A");

    fixtures::ContentBackendProcess backend(KELMOR_FIXTURES_DIR);
    if (!backend.running()) return 1;
    std::printf("making releases and archives (LZMA compression takes a few minutes)...\n");
    // In raw mode this release is also made without LZMA, so the update from A to B further down
    // still has its entry.
    const auto lzmaEntry =
        backend.makeRelease((work / "B").string(), "bench-lzma", "1", {"--lzma", rawOnly ? "never" : "always"});
    const auto rawEntry = backend.makeRelease((work / "B").string(), "bench-raw", "1", {"--lzma", "never"});
    const auto oldEntry = backend.makeRelease((work / "A").string(), "bench-old", "1", {"--lzma", "never"});
    if (!lzmaEntry || !rawEntry || !oldEntry) return 1;
    const std::string root = backend.root();
    // Packed from inside the tree as ".", so the names are relative and unpack straight into the
    // target.
    bench::run_or_exit("tar -C '" + (work / "B").string() + "' -cf '" + root + "/tree.tar' .");
    if (!rawOnly) bench::run_or_exit("xz --format=lzma -6 -k -c '" + root + "/tree.tar' > '" + root + "/tree.tar.lzma'");

    const fs::path target = work / "target";
    const std::string staging = (work / "tmp" / "VorpelStaging").string();
    const std::string log = (work / "update.log").string();
    // The order must match the "--child" call in main. The entries were checked above, so reading
    // them here is valid.
    const auto ours = [&](const std::optional<std::string>& entry) {
        return std::vector<std::string>{self, "--child", field(*entry, "url"), field(*entry, "sha1"), target.string(),
                                        staging, log};
    };
    // Without pipefail the status would be that of tar alone, and a failed curl or xz earlier in
    // the pipeline could go unnoticed.
    const auto shell = [&](const std::string& pipeline) {
        return std::vector<std::string>{"bash", "-c", "set -o pipefail; " + pipeline};
    };
    const std::string out = (work / "child.out").string();
    const std::string t = "'" + target.string() + "'";
    // The ratio is update time over tool time: 3.0 s against 2.0 s prints 1.50x. Peaks are cut
    // down to whole MiB.
    const auto report = [](const char* what, const Measure& us, const Measure& them) {
        std::printf("%-28s update %7.3f s (peak %6ld MiB)   tools %7.3f s (largest process %6ld MiB)   ratio %.2fx\n",
                    what, us.seconds, us.peakKiB / 1024, them.seconds, them.peakKiB / 1024, us.seconds / them.seconds);
    };

    if (!rawOnly) {
        const Measure lzmaUs = best(3, target, ours(lzmaEntry), out);
        const Measure lzmaTools = best(
            3, target, shell("curl -s " + backend.url("tree.tar.lzma") + " | xz -d --format=lzma | tar -x -C " + t), out);
        report("fresh install, LZMA", lzmaUs, lzmaTools);
    }
    const Measure rawUs = best(3, target, ours(rawEntry), out);
    const Measure rawTools = best(3, target, shell("curl -s " + backend.url("tree.tar") + " | tar -x -C " + t), out);
    report("fresh install, raw", rawUs, rawTools);

    // An update between two different trees, then a run that finds nothing to change.
    fs::remove_all(target);
    // An untimed install of tree A as the starting point. These runs use runChild directly,
    // because `best` would empty the target and turn the update into a fresh install.
    if (!runChild(ours(oldEntry), out).ok) return 1;
    backend.reset();
    const Measure update = runChild(ours(lzmaEntry), out);
    const long long updateBytes = servedBytes(backend);
    backend.reset();
    // The same entry into the folder just updated, so the files already match and the time is
    // mostly that of checking them.
    const Measure again = runChild(ours(lzmaEntry), out);
    const long long againBytes = servedBytes(backend);
    // Leaving here keeps the work folder with child.out and update.log; a complete run removes it.
    if (!update.ok || !again.ok) return 1;
    std::printf("update %s -> %s: %.3f s, %lld bytes fetched, peak %ld MiB\n", treeA.c_str(), treeB.c_str(),
                update.seconds, updateBytes, update.peakKiB / 1024);
    std::printf("nothing to change (every file hashed again): %.3f s, %lld bytes fetched, peak %ld MiB\n", again.seconds,
                againBytes, again.peakKiB / 1024);
    fs::remove_all(work);
    return 0;
}
