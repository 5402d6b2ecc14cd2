// The raw copy of a staged file into place, with and without the check against its release
// entry (size and SHA-1 while the bytes go by), on one large file and on many small ones
// (bench/README.md).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "application/tasks/PlacedFile.h"
#include "filesystem/posix_filesystem.h"
#include "util/SHA1.h"

namespace {

namespace fs = std::filesystem;
using kelmor::filesystem::path;

struct staged_file {
    fs::path source;
    expected_content expected;
};

// Pseudo-random bytes (incompressible, like most of an installed tree by size).
std::string noise(std::size_t size) {
    std::mt19937_64 generator(42);
    std::string out(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = generator();
        std::memcpy(&out[i], &word, 8);
    }
    return out;
}

fs::path workFolder() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path folder = fs::path(tmp ? tmp : "/tmp") / ("kelmor-placed-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "out");
    return folder;
}

staged_file stage(const fs::path& folder, const std::string& name, std::size_t size) {
    const std::string bytes = noise(size);
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return {folder / name, expected_content{bytes.size(), SHA1::from_string(bytes)}};
}

// Copies `count` files of `size` bytes into place per iteration; state.range(0) != 0 checks them.
void copyIntoPlace(benchmark::State& state, std::size_t size, int count) {
    const fs::path folder = workFolder();
    const staged_file staged = stage(folder, "staged", size);
    const bool checked = state.range(0) != 0;
    const std::optional<expected_content> expected =
        checked ? std::optional<expected_content>(staged.expected) : std::nullopt;
    kelmor::filesystem::posix_filesystem fs;
    const path source = path::fromUnixyPath(staged.source.string());
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            placed_file placed(path::fromUnixyPath((folder / "out" / std::to_string(i)).string()));
            std::error_code ec = placed.copy(fs, source, expected, false);
            if (!ec) ec = placed.commit(fs);
            if (ec) {
                state.SkipWithError(ec.message().c_str());
                break;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size) * count);
    state.SetLabel(checked ? "checked" : "unchecked");
    fs::remove_all(folder);
}

void LargeFile(benchmark::State& state) { copyIntoPlace(state, std::size_t{256} << 20, 1); }
void SmallFiles(benchmark::State& state) { copyIntoPlace(state, 16384, 2000); }

BENCHMARK(LargeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SmallFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
