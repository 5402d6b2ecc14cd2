// release::fromVorpelManifest, safety checks included, for a parsed manifest of 100,000 files
// in about 49,000 folders with 1,000 links (shown for comparison), and for 400 files 2,000
// folders deep (goal: under 200 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/vorpel/generated_names.h"
#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/Release.h"

namespace {

using bench::digest;
using bench::numbered;

// Builds two manifests in memory, one wide and one deep, and times turning each into a release.
// Digests come from plain counters, so no file contents exist or get hashed. Each manifest is
// built once, on the first call of its function and before the timing loop starts, and every
// iteration then converts the same object.
vorpel::Downloadable download(unsigned long long content, unsigned long long size, const char* url) {
    vorpel::Downloadable d;
    d.sha1 = digest(content);
    d.size = size;
    d.url = std::string(url);
    return d;
}

vorpel::SourceEntry fileEntry(unsigned long long content) {
    vorpel::SourceEntry entry;
    entry.type = vorpel::SourceType::File;
    entry.downloads.get()["raw"] = download(content, 4096, "http://127.0.0.1/raw");
    entry.downloads.get()["lzma"] = download(content + 1, 900, "http://127.0.0.1/lz");
    return entry;
}

vorpel::SourceEntry linkEntry(const std::string& target) {
    vorpel::SourceEntry entry;
    entry.type = vorpel::SourceType::Link;
    entry.target = std::optional<std::string>(target);
    return entry;
}

const vorpel::ReleaseManifest& wide() {
    static const vorpel::ReleaseManifest manifest = [] {
        vorpel::ReleaseManifest m;
        for (int i = 0; i < 100000; ++i) {
            // File 1234 becomes lib/m34/p257/File1234.class. As 50 and 977 share no factor, the
            // pairs give 48,850 different p folders.
            const std::string name = numbered("lib/m", i % 50) + numbered("/p", i % 977) + numbered("/File", i) + ".class";
            // Every fifth file draws on only 200 shared contents: files 5 and 1005 both get
            // content 5. The others start at 1000000, clear of that range, and are unique.
            m.files.get()[name] = fileEntry(i % 5 == 0 ? static_cast<unsigned long long>(i % 1000) : 1000000ull + i);
        }
        // Seen from bin, the target ../lib/m7 is the folder lib/m7, which the files above create.
        for (int i = 0; i < 1000; ++i) m.files.get()[numbered("bin/l", i)] = linkEntry(numbered("../lib/m", i % 50));
        return m;
    }();
    return manifest;
}

const vorpel::ReleaseManifest& deep() {
    static const vorpel::ReleaseManifest manifest = [] {
        vorpel::ReleaseManifest m;
        std::string folder = "d";
        // The first "d" plus 1,999 more make 2,000 levels.
        for (int i = 1; i < 2000; ++i) folder += "/d";
        // All 400 files share the deepest folder, so walking up from each one separately would
        // take 800,000 steps.
        for (int i = 0; i < 400; ++i) m.files.get()[folder + numbered("/f", i)] = fileEntry(static_cast<unsigned long long>(i));
        return m;
    }();
    return manifest;
}

void run(benchmark::State& state, const vorpel::ReleaseManifest& manifest) {
    std::size_t entries = 0;
    for (auto _ : state) {
        vorpel::release r = vorpel::release::fromVorpelManifest(manifest);
        if (!r.valid) state.SkipWithError("the generated release is invalid");
        // The counts are read after the loop and show how much one conversion produced.
        entries = r.files.size() + r.directories.size() + r.links.size();
        // Keeps the compiler from dropping the unused result. The release is destroyed at the end
        // of the loop body, so freeing it is timed too.
        benchmark::DoNotOptimize(r);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_ReleaseFromManifest(benchmark::State& state) { run(state, wide()); }
BENCHMARK(BM_ReleaseFromManifest)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReleaseFromManifestDeepFolders(benchmark::State& state) { run(state, deep()); }
BENCHMARK(BM_ReleaseFromManifestDeepFolders)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
