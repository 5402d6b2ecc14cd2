// computeUpdateSolution for two generated releases of 100,000 files each (goal: under 200 ms).
// The target differs from the installed release as a routine update does: a tenth of the
// contents changed, some files added, removed or made executable, links retargeted.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/vorpel/generated_names.h"
#include "common/src/vorpel/UpdateSolution.h"

namespace {

using kelmor::filesystem::path;

constexpr int file_count = 100000;

using bench::digest;
using bench::numbered;

path fileName(int i) {
    return path::fromUnixyPath(numbered("lib/m", i % 50) + numbered("/p", i % 977) + numbered("/file", i) + ".class");
}

void addFile(vorpel::release& r, int i, unsigned long long content, bool executable, bool withSources) {
    const path p = fileName(i);
    r.files[p] = vorpel::file_entry{digest(content), executable, 4096 + static_cast<std::uint64_t>(i % 1000)};
    for (path parent = p.parent_path(); !parent.empty(); parent = parent.parent_path()) r.directories.insert(parent);
    if (withSources) {
        auto& sources = r.sources[digest(content)];
        sources.insert(vorpel::source_entry{2, vorpel::CompressionType::Raw, digest(content), "http://127.0.0.1/raw", 4096});
        sources.insert(vorpel::source_entry{2, vorpel::CompressionType::Lzma, digest(content + 1), "http://127.0.0.1/lz", 900});
    }
}

struct releases {
    vorpel::release current;
    vorpel::release target;
};

const releases& generated() {
    static const releases both = [] {
        releases r;
        for (int i = 0; i < file_count; ++i) {
            // Every fifth content is shared by several files, as copies in a runtime are.
            const unsigned long long content = i % 5 == 0 ? static_cast<unsigned long long>(i % 1000) : 1000000ull + i;
            if (i % 100 != 1) addFile(r.current, i, content, i % 7 == 0, false);  // 1% new in the target
            if (i % 100 == 2) continue;                                           // 1% removed in the target
            const bool changed = i % 10 == 3;
            const bool flipped = i % 100 == 4;
            addFile(r.target, i, changed ? content + 5000000 : content, (i % 7 == 0) != flipped, true);
        }
        for (int i = 0; i < 1000; ++i) {
            const path link = path::fromUnixyPath(numbered("bin/l", i));
            r.current.links[link] = path::fromUnixyPath(numbered("../lib/m", i % 50));
            r.target.links[link] = path::fromUnixyPath(numbered("../lib/m", (i + (i % 10 == 0)) % 50));
        }
        r.current.directories.insert(path::fromUnixyPath("bin"));
        r.target.directories.insert(path::fromUnixyPath("bin"));
        return r;
    }();
    return both;
}

void BM_ComputeUpdateSolution(benchmark::State& state) {
    const releases& both = generated();
    const path staging = path::fromUnixyPath("/tmp/VorpelStaging");
    std::size_t operations = 0;
    std::size_t downloads = 0;
    for (auto _ : state) {
        vorpel::update_solution plan = vorpel::computeUpdateSolution(staging, both.current, both.target);
        operations = plan.operations.size();
        downloads = plan.downloads.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["operations"] = static_cast<double>(operations);
    state.counters["downloads"] = static_cast<double>(downloads);
}
BENCHMARK(BM_ComputeUpdateSolution)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The fresh install: everything is created, every content downloaded once.
void BM_ComputeUpdateSolutionFreshInstall(benchmark::State& state) {
    const releases& both = generated();
    const vorpel::release nothing;
    const path staging = path::fromUnixyPath("/tmp/VorpelStaging");
    for (auto _ : state) benchmark::DoNotOptimize(vorpel::computeUpdateSolution(staging, nothing, both.target));
}
BENCHMARK(BM_ComputeUpdateSolutionFreshInstall)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
