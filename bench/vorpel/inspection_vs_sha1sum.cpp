// Describes a generated tree of about 280 MB with release::fromInspectedFolder and compares the
// time with `find T -type f -print0 | xargs -0 -P8 sha1sum` over the same tree, both from the
// page cache (each is run once before timing). Usage: bench_inspection_vs_sha1sum [folder]
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/util/bench_tools.h"
#include "common/src/vorpel/Release.h"
#include "filesystem/posix_filesystem.h"

namespace {

struct file_group {
    int count;
    std::size_t size;
};

// Few large files, many middling ones and a crowd of small ones, as an installed runtime has.
constexpr file_group groups[] = {{6, 20u << 20}, {600, 200u << 10}, {5000, 8u << 10}};

// Appends rather than "text" + number, which g++ 12 misreads as an overlapping copy.
std::string numbered(const char* prefix, long n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

std::size_t makeTree(const std::filesystem::path& root) {
    std::mt19937_64 generator(7);
    std::string bytes;
    std::size_t total = 0;
    int index = 0;
    for (const file_group& group : groups) {
        for (int i = 0; i < group.count; ++i, ++index) {
            const auto folder = root / numbered("d", index % 37) / numbered("e", index % 11);
            std::filesystem::create_directories(folder);
            bytes.resize(group.size);
            for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
                const std::uint64_t word = generator();
                std::memcpy(bytes.data() + at, &word, 8);
            }
            std::ofstream(folder / numbered("f", index), std::ios::binary) << bytes;
            total += bytes.size();
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path root =
        std::filesystem::path(bench::work_folder(argc, argv)) / numbered("kelmor-inspection-bench-", ::getpid());
    const std::size_t bytes = makeTree(root);
    std::printf("tree: %s, %zu files, %.0f MiB\n", root.c_str(), static_cast<std::size_t>(5606), bytes / 1048576.0);

    kelmor::filesystem::posix_filesystem fs;
    const auto treePath = kelmor::filesystem::path::fromUnixyPath(root.string());
    std::size_t described = 0;
    const auto inspect = [&] {
        std::error_code ec;
        const vorpel::release r = vorpel::release::fromInspectedFolder(fs, treePath, ec);
        if (!r.valid) {
            std::fprintf(stderr, "inspection failed\n");
            std::exit(1);
        }
        described = r.files.size();
    };
    std::string find = "find '";
    find += root.string();
    find += "' -type f -print0 | xargs -0 -P8 ";
    const std::string asGiven = find + "sha1sum > /dev/null";
    const std::string batched = find + "-n64 sha1sum > /dev/null";

    inspect();
    bench::run_or_exit(asGiven);
    const double ours = bench::best_seconds(3, inspect);
    const double tool = bench::best_seconds(3, [&] { bench::run_or_exit(asGiven); });
    const double toolBatched = bench::best_seconds(3, [&] { bench::run_or_exit(batched); });
    std::filesystem::remove_all(root);

    std::printf("fromInspectedFolder:                 %7.3f s (%zu files, %.0f MiB/s)\n", ours, described,
                bytes / 1048576.0 / ours);
    std::printf("find | xargs -0 -P8 sha1sum:         %7.3f s  ratio %.2fx (time ours / theirs; goal <= 1.0)\n", tool,
                ours / tool);
    std::printf("find | xargs -0 -P8 -n64 sha1sum:    %7.3f s  ratio %.2fx\n", toolBatched, ours / toolBatched);
    return 0;
}
