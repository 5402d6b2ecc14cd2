// LZMA-alone decoding speed: a stream of about 300 MB of output, made by
// `xz --format=lzma -6`, decoded by LZMADecoder (read in 64 KiB pieces) and by
// `xz -d --format=lzma` to /dev/null, on one core.
// Usage: bench_lzma_vs_xz [folder for the data files]
// The compressed stream stays in the folder for the next run (about 70 MB).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "bench_tools.h"
#include "util/LZMADecoder.h"
#include "util/SHA1.h"

namespace {

#ifndef KELMOR_BENCH_LZMA_SIZE
#define KELMOR_BENCH_LZMA_SIZE 300'000'000
#endif
constexpr std::size_t output_size = KELMOR_BENCH_LZMA_SIZE;
constexpr std::size_t block = 1 << 16;
constexpr int runs = 5;

// A mix like an installed game's files: text, structured binary records, and already
// compressed (random) data, in 64 KiB blocks.
std::string make_data() {
    std::mt19937_64 generator(42);
    const char* words[] = {"texture ", "model ", "sound ", "level ", "shader ", "\n", "{\"id\": ", "}, "};
    std::string data;
    data.reserve(output_size + block);
    while (data.size() < output_size) {
        const auto kind = generator() % 10;
        const std::size_t end = data.size() + block;
        if (kind < 5) {
            while (data.size() < end) data += words[generator() % 8];
        } else if (kind < 9) {
            std::uint32_t value = static_cast<std::uint32_t>(generator() % 100000);
            while (data.size() < end) {
                value += static_cast<std::uint32_t>(generator() % 16);
                data.append(reinterpret_cast<const char*>(&value), sizeof value);
                data.append(4, static_cast<char>(generator() % 4));
            }
        } else {
            while (data.size() < end) {
                const std::uint64_t r = generator();
                data.append(reinterpret_cast<const char*>(&r), sizeof r);
            }
        }
    }
    data.resize(output_size);
    return data;
}

struct Decoded {
    bool ok = false;
    std::uint64_t bytes = 0;
    std::string digest;
};

Decoded decode_file(const std::string& path, bool hash) {
    Decoded result;
    SHA1 sha;
    LZMADecoder decoder([&](std::string_view chunk) {
        result.bytes += chunk.size();
        if (hash) sha.update(chunk.data(), chunk.size());
        return true;
    });
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return result;
    static char piece[block];
    bool ok = true;
    std::size_t n;
    while (ok && (n = std::fread(piece, 1, sizeof piece, file)) > 0) ok = decoder.write(piece, n);
    std::fclose(file);
    result.ok = ok && decoder.finish();
    if (hash) result.digest = sha.final();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = bench::work_folder(argc, argv);
    const std::string raw_path = folder + "/kelmor-bench-lzma-" + std::to_string(output_size) + ".bin";
    const std::string stream_path = raw_path + ".lzma";

    // The data is the same on every run, so a stream left by an earlier run is reused:
    // compressing it takes minutes.
    const std::string data = make_data();
    const std::string expected_digest = SHA1::from_string(data);
    Decoded check = decode_file(stream_path, true);
    if (!check.ok || check.bytes != output_size || check.digest != expected_digest) {
        std::ofstream out(raw_path, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", raw_path.c_str());
            return 1;
        }
        std::printf("compressing %zu bytes with xz --format=lzma -6 (once; the stream is kept) ...\n", output_size);
        std::fflush(stdout);
        bench::run_or_exit("xz --format=lzma -6 -c '" + raw_path + "' > '" + stream_path + "'");
        std::remove(raw_path.c_str());
        check = decode_file(stream_path, true);
    }
    if (!check.ok || check.bytes != output_size || check.digest != expected_digest) {
        std::fprintf(stderr, "decoded output differs from the original\n");
        return 1;
    }

    // Alternating the two keeps a change in the machine's load from favouring either.
    double ours = 1e300, xz = 1e300;
    for (int i = 0; i < runs; ++i) {
        ours = std::min(ours, bench::best_seconds(1, [&] { decode_file(stream_path, false); }));
        xz = std::min(xz, bench::best_seconds(1, [&] {
                          bench::run_or_exit("xz -d --format=lzma -c '" + stream_path + "' > /dev/null");
                      }));
    }
    std::ifstream stream(stream_path, std::ios::binary | std::ios::ate);
    const auto compressed = static_cast<long long>(stream.tellg());

    const double mb = double(output_size) / 1e6;
    std::printf("LZMA-alone decode of %.0f MB output (%lld bytes compressed), best of %d runs\n", mb, compressed, runs);
    std::printf("  LZMADecoder              %8.1f MB/s of output\n", mb / ours);
    std::printf("  xz -d --format=lzma      %8.1f MB/s of output\n", mb / xz);
    std::printf("ratio LZMADecoder / xz:    %.2fx\n", xz / ours);
    return 0;
}
