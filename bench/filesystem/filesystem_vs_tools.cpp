// copy_file of a 1 GiB file against `dd bs=32k`, and the recursive walk of a tree against
// `find <root> -mindepth 1`. Each side runs three times after a warm-up; the best run counts.
// Usage: bench_filesystem_vs_tools [folder for the 1 GiB files] [tree to walk, default /usr]
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "bench/util/bench_tools.h"
#include "filesystem/posix_filesystem.h"
#include "filesystem/recursive_directory_iterator.h"

namespace {

namespace fs = kelmor::filesystem;

// 2^30 bytes is exactly 1024 blocks of the 1 MiB that make_source writes at a time, so the file
// ends at this size. The final size check and the MiB/s figures use the same constant.
constexpr std::uint64_t copy_size = std::uint64_t(1) << 30;
constexpr int runs = 3;

// Best of `runs` timed calls of `work`, each after an untimed `prepare`.
double best_seconds(const std::function<void()>& prepare, const std::function<void()>& work) {
    // Larger than any real time, so the first counted run replaces it.
    double best = 1e300;
    for (int i = 0; i <= runs; ++i) {  // run 0 warms the caches and is not counted
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (i > 0 && took.count() < best) best = took.count();
    }
    return best;
}

bool make_source(const fs::posix_filesystem& filesystem, const fs::path& file) {
    std::error_code ec;
    fs::file_handle out = filesystem.open_file(file, "wb", ec);
    if (ec) return false;
    std::string block(1 << 20, '\0');
    // A xorshift generator: its state must not be zero, because shifts and XORs of zero give zero
    // forever. The fixed start gives the same file contents in every run, and contents that are
    // not long stretches of zeros.
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (std::uint64_t written = 0; written < copy_size && !ec; written += block.size()) {
        // Eight bytes come from one step. The block length, 1048576, is a multiple of 8, so `i +
        // b` stays inside the block.
        for (std::size_t i = 0; i < block.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            for (int b = 0; b < 8; ++b) block[i + b] = static_cast<char>(x >> (8 * b));
        }
        filesystem.write_file(out, block.data(), block.size(), ec);
    }
    filesystem.close_file(out, ec);
    return !ec;
}

int bench_copy(const std::string& folder) {
    const fs::posix_filesystem filesystem;
    const fs::path source = fs::path::fromUnixyPath(folder) / "kelmor-bench-copy-src.bin";
    const fs::path ours = fs::path::fromUnixyPath(folder) / "kelmor-bench-copy-ours.bin";
    const fs::path theirs = fs::path::fromUnixyPath(folder) / "kelmor-bench-copy-dd.bin";
    if (!make_source(filesystem, source)) {
        std::fprintf(stderr, "cannot write %s\n", source.toUnixyPath().c_str());
        return 1;
    }
    std::error_code ec;
    // Returns a callable that holds its own copy of the path, so it stays valid after the argument
    // is gone. The removal error is dropped because on the first pass there is no copy to remove
    // yet.
    const auto drop = [&](const fs::path& p) { return [&filesystem, p] { std::error_code e; filesystem.remove(p, e); }; };

    // A failed copy is reported but does not stop the passes; the comparison below decides the
    // result.
    const double ours_s = best_seconds(drop(ours), [&] {
        if (!filesystem.copy_file(source, ours, false, ec)) std::fprintf(stderr, "copy_file: %s\n", ec.message().c_str());
    });
    const std::string dd = "dd if='" + source.toUnixyPath() + "' of='" + theirs.toUnixyPath() + "' bs=32k status=none";
    const double dd_s = best_seconds(drop(theirs), [&] { bench::run_or_exit(dd); });

    // Looks at the files left by the last pass, as the earlier copies were removed. The size is
    // tested first, so `cmp` runs only when it is right, and our copy is compared with dd's, not
    // with the source.
    const bool same = filesystem.file_size(ours, ec) == copy_size &&
                      bench::command_output("cmp '" + ours.toUnixyPath() + "' '" + theirs.toUnixyPath() + "' && echo same") == "same\n";
    for (const auto& p : {source, ours, theirs}) drop(p)();
    // 1024 MiB, so a copy taking 0.5 s is printed as 2048 MiB/s.
    const double mib = double(copy_size) / (1 << 20);
    std::printf("copy 1 GiB: copy_file %.3f s (%.0f MiB/s), dd bs=32k %.3f s (%.0f MiB/s), ratio %.2fx (goal <= 1.2x)%s\n",
                ours_s, mib / ours_s, dd_s, mib / dd_s, ours_s / dd_s, same ? "" : "  COPIES DIFFER");
    return same ? 0 : 1;
}

int bench_walk(const std::string& root) {
    const fs::posix_filesystem filesystem;
    const fs::path top = fs::path::fromUnixyPath(root);
    std::uint64_t entries = 0;
    bool failed = false;
    const double ours_s = best_seconds([] {}, [&] {
        std::error_code ec;
        // Restarted in each pass; otherwise the four passes would add up and the printed count
        // would be four times that of `find`.
        entries = 0;
        for (fs::recursive_directory_iterator it(filesystem, top, ec); !it.at_end(); ++it) {
            if (ec) {
                // An unreadable folder ends the walk; find would go on, so the counts differ.
                failed = true;
                break;
            }
            ++entries;
        }
    });
    const std::string find = "find '" + root + "' -mindepth 1 > /dev/null";
    const double find_s = best_seconds([] {}, [&] { bench::run_or_exit(find); });
    // Counted in a separate, untimed run, so that the pipe to `wc` does not slow the measured
    // `find`. A name containing a newline counts as more than one line here, and differing counts
    // are printed but do not change the return value.
    const std::string find_count = bench::command_output("find '" + root + "' -mindepth 1 | wc -l");
    std::printf("walk %s: %llu entries (find: %llu); walk %.3f s, find %.3f s, ratio %.2fx (goal <= 2x)%s\n",
                root.c_str(), static_cast<unsigned long long>(entries), std::stoull(find_count), ours_s, find_s,
                ours_s / find_s, failed ? "  WALK STOPPED AT AN ERROR" : "");
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = bench::work_folder(argc, argv);
    const std::string walk_root = argc > 2 ? argv[2] : "/usr";
    const int copy_result = bench_copy(folder);
    const int walk_result = bench_walk(walk_root);
    // Both measurements run even if the copy failed; the copy's code then takes precedence over
    // the walk's.
    return copy_result != 0 ? copy_result : walk_result;
}
