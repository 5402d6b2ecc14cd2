// The request queue against `curl --parallel --parallel-max 6 --http1.1` on the loopback
// server: many small GETs (time) and a few very large ones (throughput). For each run the
// server's processor use is printed too, to show whether the server limited the figure.
//
// Usage: bench_net [small-count] [large-count] [large-MiB] [repetitions]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/src/net/NetHandler.h"
#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/net/NetRequest.h"
#include "tests/fixtures/LoopbackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelmor::net::NetQueue;
using kelmor::net::NetRequest;

// Drops the body and keeps its size. One object serves all requests of a run, and the atomic total
// allows `write` to run on another thread than the one that reads the sum.
struct CountBytes : kelmor::net::NetHandler {
    int write(NetRequest*, const char*, size_t size) override {
        bytes += size;
        return 0;
    }
    std::atomic<std::uint64_t> bytes{0};
};

// Filled from two sides: the work passed to `measure` sets `ok` and `bytes`, and `measure` sets
// the times afterwards. A curl run leaves `bytes` at 0, since its output goes to /dev/null.
struct Run {
    double seconds = 0;
    double serverCpu = 0;  // cores' worth of processor time the server used during the run
    std::uint64_t bytes = 0;
    bool ok = true;
};

// Processor seconds used so far by the process `pid` and its direct children.
double processSeconds(pid_t pid) {
    double total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Process folders have purely numeric names; this also makes the later `stol` succeed.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name stands in parentheses and may itself contain spaces or a ")", so the
        // last one ends it. In "12 (a) b) S 1" the text two characters further on starts at the
        // state "S". A process that ended since the listing gives empty text and is skipped.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        long parent = 0, skip = 0, user = 0, system = 0;
        fields >> state >> parent;
        // After the state (field 3) and the parent (4), the nine fields 5 to 13 are passed over;
        // 14 and 15 are user and system time in clock ticks. At 100 ticks a second, 250 ticks are
        // 2.5 s.
        for (int i = 5; i < 14; ++i) fields >> skip;
        fields >> user >> system;
        if (std::stol(name) == pid || parent == pid)
            total += static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// Samples the server's processor time outside the wall-clock span, so scanning /proc does not
// lengthen the run. If the server goes from 3.0 to 5.0 processor seconds during a run of 0.8 s,
// serverCpu is 2.5 cores.
template <typename Work>
Run measure(pid_t server, Work work) {
    const double cpuBefore = processSeconds(server);
    const auto start = Clock::now();
    Run run;
    work(run);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.serverCpu = (processSeconds(server) - cpuBefore) / run.seconds;
    return run;
}

Run queueRun(pid_t server, const std::vector<std::string>& urls) {
    return measure(server, [&](Run& run) {
        auto counter = std::make_shared<CountBytes>();
        std::vector<std::shared_ptr<NetRequest>> requests;
        std::vector<std::future<void>> futures;
        // Built and destroyed inside the timed span, as curl's process start and end are too.
        // Declared last, it is destroyed before the requests and the counter.
        NetQueue queue;
        for (const std::string& url : urls) {
            requests.push_back(std::make_shared<NetRequest>(url));
            requests.back()->setHandler(counter);
            // Taken before the request is queued, so there is no race with its completion.
            futures.push_back(requests.back()->done.get_future());
        }
        for (const auto& request : requests) queue.queue_action(request);
        // `wait` does not rethrow an exception held by the future; success is read from the status
        // instead.
        for (auto& future : futures) future.wait();
        for (const auto& request : requests) run.ok = run.ok && request->status == kelmor::net::NetRequestStatus::Success;
        run.bytes = counter->bytes;
    });
}

Run curlRun(pid_t server, const std::vector<std::string>& urls, const std::string& configFile) {
    {
        // The inner block closes the file, which flushes it before curl reads it, and the writing
        // stays outside the measurement.
        std::ofstream config(configFile);
        for (const std::string& url : urls) config << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    // With --fail an HTTP error status counts as a failure, so it reaches `ok` through the exit
    // status.
    const std::string command =
        "curl --silent --no-progress-meter --show-error --fail --parallel --parallel-max 6 --http1.1 --config '" + configFile + "'";
    return measure(server, [&](Run& run) { run.ok = std::system(command.c_str()) == 0; });
}

// Needs at least one run, because min_element of an empty vector gives its end, which must not be
// dereferenced. `ok` plays no part in the choice, so a quick failed run can win and is then
// printed as FAILED.
Run best(std::vector<Run> runs) {
    return *std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
}

void compare(const char* title, pid_t server, const std::vector<std::string>& urls, std::uint64_t bytesPerRun,
             int repetitions, const std::string& configFile) {
    std::vector<Run> queueRuns, curlRuns;
    // The two sides take turns, so a slow change in machine load touches both alike.
    for (int i = 0; i < repetitions; ++i) {
        curlRuns.push_back(curlRun(server, urls, configFile));
        queueRuns.push_back(queueRun(server, urls));
    }
    const Run q = best(queueRuns), c = best(curlRuns);
    const double mib = static_cast<double>(bytesPerRun) / (1 << 20);
    std::printf("%s (%zu GETs, best of %d)\n", title, urls.size(), repetitions);
    std::printf("  curl : %8.3f s  %9.1f MiB/s  server %4.2f cores%s\n", c.seconds, mib / c.seconds,
                c.serverCpu, c.ok ? "" : "  (FAILED)");
    std::printf("  queue: %8.3f s  %9.1f MiB/s  server %4.2f cores%s\n", q.seconds, mib / q.seconds,
                q.serverCpu, q.ok && q.bytes == bytesPerRun ? "" : "  (FAILED)");
    // Both sides are charged the same bytes, so the second ratio is the inverse of the first:
    // queue 2.0 s against curl 1.0 s prints 2.00x and 0.50x.
    std::printf("  queue time / curl time: %.2fx   queue throughput / curl throughput: %.2fx\n\n",
                q.seconds / c.seconds, c.seconds / q.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int smallCount = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int largeCount = argc > 2 ? std::atoi(argv[2]) : 4;
    // The argument is in MiB; the default 256 shifted by 20 bits is 268435456 bytes.
    const std::uint64_t largeBytes = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 256) << 20;
    const int repetitions = argc > 4 ? std::atoi(argv[4]) : 5;
    // With a proxy set, requests could leave the direct loopback path. Clearing the variables here
    // also covers curl, which inherits this environment.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::unsetenv(name);
    if (!kelmor::net::initialize()) {
        std::fprintf(stderr, "libcurl did not start\n");
        return 1;
    }
    // Many server processes, so that no two connections are likely to share one interpreter.
    kelmor::testing::LoopbackServer server(12);
    if (!server.running()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const std::string configFile = "/tmp/bench_net_" + std::to_string(::getpid()) + ".curl";

    const std::uint64_t smallBytes = 64;
    std::vector<std::string> small(smallCount, server.url("/bytes/" + std::to_string(smallBytes)));
    compare("small bodies", server.pid(), small, smallBytes * smallCount, repetitions, configFile);

    std::vector<std::string> large(largeCount, server.url("/bytes/" + std::to_string(largeBytes)));
    compare("large bodies", server.pid(), large, largeBytes * largeCount, repetitions, configFile);
    std::remove(configFile.c_str());
    return 0;
}
