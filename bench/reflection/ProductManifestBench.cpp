// Reading a large product-manifest-like document: jsoncpp's parse alone against the mapping of
// the parsed value into structures, and the whole read (text to structures).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/reader.h>

#include "common/src/vorpel/Manifests.h"
#include "reflection/Reflection.h"

namespace {

using vorpel::ProductManifest;

// A linear congruential generator whose unsigned overflow is the intended reduction modulo 2^64.
// The digit is taken from the top four bits, as the low bits of such a generator repeat after very
// few steps. The same start gives the same 40 digits, the length of a SHA-1 in hexadecimal.
std::string hexDigits(std::uint64_t state) {
    static const char digits[] = "0123456789abcdef";
    std::string text(40, '0');
    for (char& c : text) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        c = digits[(state >> 60) & 15];
    }
    return text;
}

// About 20 MB: a dozen components with a few thousand releases each, every release as the
// content backend writes it.
const std::string& documentText() {
    // Built on the first call and kept, so the benchmarks read the same text without paying for it
    // again.
    static const std::string text = [] {
        std::string out = "{\n";
        const int components = 12;
        const int releasesPerComponent = 5000;
        // Runs on across components, so each of the 60000 releases starts its digits from a
        // different number.
        std::uint64_t next = 1;
        for (int c = 0; c < components; ++c) {
            out += "  \"component-" + std::to_string(c) + "\": [\n";
            for (int r = 0; r < releasesPerComponent; ++r) {
                const std::string sha1 = hexDigits(next++);
                char release[512];
                // The remainders keep the values plausible: progress 0 to 100, month 1 to 12, day
                // 1 to 28 (valid in every month), minute 0 to 59. For c = 2 and r = 137 the group
                // is 4, the progress 19, the size 2781 and the name "2.1.37". The last release
                // gets no comma, since JSON allows none before the closing bracket.
                std::snprintf(release, sizeof release,
                              "    {\"availability\": {\"group\": %d, \"progress\": %d},\n"
                              "     \"manifest\": {\"sha1\": \"%s\", \"size\": %d,\n"
                              "                  \"url\": \"https://content.example.invalid/v1/packages/%s/manifest.json\"},\n"
                              "     \"version\": {\"name\": \"%d.%d.%d\", \"released\": \"2026-%02d-%02dT10:%02d:00+00:00\"}}%s\n",
                              r % 7, (r * 37) % 101, sha1.c_str(), 1000 + r * 13, sha1.c_str(), c, r / 100, r % 100,
                              1 + r % 12, 1 + r % 28, r % 60, r + 1 < releasesPerComponent ? "," : "");
                out += release;
            }
            out += c + 1 < components ? "  ],\n" : "  ]\n";
        }
        out += "}\n";
        return out;
    }();
    return text;
}

// Aborts on failure, because without a parsed document no figure would mean anything. Creating the
// reader is part of what JsoncppParseOnly times, though it is small beside 20 MB of text.
Json::Value parseOnly(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        std::fprintf(stderr, "benchmark document does not parse: %s\n", errors.c_str());
        std::abort();
    }
    return value;
}

// Call it after the loop, when the iteration count is complete. The library divides the product by
// the measured time to print bytes per second.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(documentText().size()));
}

void JsoncppParseOnly(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        Json::Value value = parseOnly(text);
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(value);
        state.PauseTiming();
        value = Json::Value();  // freeing the tree is not parsing
        state.ResumeTiming();
    }
    setBytes(state);
}

void MappingOnly(benchmark::State& state) {
    reflection::registerType<ProductManifest>();
    // Parsed once before the loop, so the iterations time the mapping alone, from the same tree.
    Json::Value value = parseOnly(documentText());
    for (auto _ : state) {
        // Held by pointer so that `reset` can free it while the clock is paused; a plain local
        // would be destroyed at the end of the body, inside the timed part.
        auto manifest = std::make_unique<ProductManifest>();
        reflection::json::ParseRootContext context("ProductManifest.json");
        reflection::json::deserialize(*manifest, value, context);
        if (context.hasErrors()) {
            state.SkipWithError("the document did not read cleanly");
        }
        benchmark::DoNotOptimize(manifest.get());
        state.PauseTiming();
        manifest.reset();
        state.ResumeTiming();
    }
    setBytes(state);
}

// The whole read, text to structures, as the manifest reader does it. The parse and the mapping
// are also timed apart within each iteration, so `mapping_vs_parse` (mapping time over parse
// time) compares the two under the same machine load.
void WholeRead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    reflection::registerType<ProductManifest>();
    const std::string& text = documentText();
    // Sums over all iterations, so the ratio below weighs long iterations more than short ones.
    Clock::duration parsing{};
    Clock::duration mapping{};
    for (auto _ : state) {
        auto manifest = std::make_unique<ProductManifest>();
        reflection::json::ParseRootContext context("ProductManifest.json");
        // The manifest and the context are created before this point: the benchmark's own time
        // includes them, the two partial sums do not.
        const auto start = Clock::now();
        Json::Value value = reflection::json::valueFromString(text, context);
        const auto parsed = Clock::now();
        reflection::json::deserialize(*manifest, value, context);
        const auto mapped = Clock::now();
        parsing += parsed - start;
        mapping += mapped - parsed;
        if (context.hasErrors()) {
            state.SkipWithError("the document did not read cleanly");
        }
        benchmark::DoNotOptimize(manifest.get());
        state.PauseTiming();
        manifest.reset();
        // The parsed tree is freed here, under the paused clock, for the same reason as the
        // manifest.
        value = Json::Value();
        state.ResumeTiming();
    }
    setBytes(state);
    // 300 ms of parsing and 150 ms of mapping give 0.5; below 1 the mapping is the cheaper part.
    state.counters["mapping_vs_parse"] =
        std::chrono::duration<double>(mapping).count() / std::chrono::duration<double>(parsing).count();
}

// Times only the step from structures to a JSON value; no text is produced. The bytes per second
// still refer to the size of the source document, which makes the rate comparable with the other
// benchmarks.
void Serialize(benchmark::State& state) {
    reflection::registerType<ProductManifest>();
    Json::Value value = parseOnly(documentText());
    ProductManifest manifest;
    reflection::json::ParseRootContext context("ProductManifest.json");
    reflection::json::deserialize(manifest, value, context);
    for (auto _ : state) {
        Json::Value written = reflection::json::serialize(manifest);
        benchmark::DoNotOptimize(written);
        state.PauseTiming();
        written = Json::Value();
        state.ResumeTiming();
    }
    setBytes(state);
}

}  // namespace

// Each benchmark is given at least two seconds of measuring, because a single pass over this
// document is long and few passes would make an unsteady mean.
BENCHMARK(JsoncppParseOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(MappingOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(WholeRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Serialize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    // Besides printing the size, this builds the document before any benchmark starts, so the
    // first one is not charged for it.
    std::printf("document: %.1f MB\n", static_cast<double>(documentText().size()) / 1e6);
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; whatever is left over is reported and ends the
    // program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
