// SHA-1 throughput on one core: a 1 GiB buffer hashed in 4 KiB pieces, against
// `openssl sha1` and `sha1sum` on a file with the same bytes (in the page cache), and against
// openssl's own in-memory figure for 4 KiB pieces (`openssl speed -evp sha1 -bytes 4096`).
// Usage: bench_sha1_vs_tools [folder for the 1 GiB data file]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_tools.h"
#include "util/SHA1.h"

namespace {

// Writes one generated buffer to a file, then times the SHA1 class on the buffer in memory and on
// the file, and the command-line tools on that same file. Timing comes first and the digest check
// second, so no table is printed when the class and sha1sum disagree. The data file must outlive
// the timed runs and the last sha1sum call, and is removed right after them.
constexpr std::size_t total_size = std::size_t(1) << 30;
constexpr std::size_t piece_size = 4096;
constexpr int runs = 3;

// A xorshift generator with a fixed seed, so every run hashes the same bytes. The seed must not be
// zero, since shifts and xors would then yield zeros forever. Each step fills 8 bytes, so
// total_size has to stay a multiple of 8 or the last step writes past the end.
std::vector<unsigned char> make_data() {
    std::vector<unsigned char> data(total_size);
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 0; i < total_size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Storing the low byte first gives the same file on machines of either byte order.
        for (int b = 0; b < 8; ++b) data[i + b] = static_cast<unsigned char>(x >> (8 * b));
    }
    return data;
}

// The hasher comes in by value, so each run starts from a fresh state and the caller can choose
// the compression function. Every update reads a full piece, so the data size must be a multiple
// of piece_size; here it makes 262,144 updates.
std::string hash_in_pieces(const std::vector<unsigned char>& data, SHA1 hash) {
    for (std::size_t at = 0; at < data.size(); at += piece_size) hash.update(data.data() + at, piece_size);
    return hash.final();
}

double mib_per_second(double seconds) { return double(total_size) / (1 << 20) / seconds; }

// openssl reports thousands of bytes per second on its last line: "sha1  1653983.23k".
double openssl_speed_mib_per_second() {
    const std::string output = bench::command_output("openssl speed -seconds 3 -bytes 4096 -evp sha1 2>/dev/null");
    // The last match is the result line. The digit search then starts 4 characters on, because the
    // "1" in "sha1" would otherwise be taken for the number.
    const auto line_start = output.rfind("sha1");
    if (line_start == std::string::npos) return 0;
    const auto number_start = output.find_first_of("0123456789", line_start + 4);
    if (number_start == std::string::npos) return 0;
    // stod stops at the "k". For 1653983.23k this gives 1653983230 bytes, or about 1577 MiB/s.
    return std::stod(output.substr(number_start)) * 1000 / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = bench::work_folder(argc, argv) + "/kelmor-bench-sha1.bin";
    const auto data = make_data();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    std::string digest;
    const double ours = bench::best_seconds(runs, [&] { digest = hash_in_pieces(data, SHA1()); });
    const double portable = bench::best_seconds(
        runs, [&] { hash_in_pieces(data, SHA1(util::sha1::compress_portable)); });
    std::string file_digest;
    const double ours_file = bench::best_seconds(runs, [&] { file_digest = SHA1::from_file(path); });
    // The measured time includes starting the shell and the tool, not just the hashing.
    const double openssl = bench::best_seconds(runs, [&] { bench::run_or_exit("openssl sha1 '" + path + "' >/dev/null"); });
    const double sha1sum = bench::best_seconds(runs, [&] { bench::run_or_exit("sha1sum '" + path + "' >/dev/null"); });

    const double openssl_memory = openssl_speed_mib_per_second();

    // sha1sum prints the 40 hex digits first and the file name after them.
    const std::string tool_digest = bench::command_output("sha1sum '" + path + "'").substr(0, 40);
    std::remove(path.c_str());
    if (digest != tool_digest || file_digest != tool_digest) {
        std::fprintf(stderr, "digests differ: ours %s, file %s, sha1sum %s\n", digest.c_str(), file_digest.c_str(),
                     tool_digest.c_str());
        return 1;
    }

    std::printf("SHA-1 of 1 GiB, best of %d runs (hardware path %s)\n", runs,
                util::sha1::hardware_available() ? "available" : "not available");
    std::printf("  SHA1, 4 KiB pieces       %8.0f MiB/s\n", mib_per_second(ours));
    std::printf("  SHA1 portable path       %8.0f MiB/s\n", mib_per_second(portable));
    std::printf("  SHA1::from_file          %8.0f MiB/s\n", mib_per_second(ours_file));
    std::printf("  openssl sha1             %8.0f MiB/s\n", mib_per_second(openssl));
    std::printf("  sha1sum                  %8.0f MiB/s\n", mib_per_second(sha1sum));
    std::printf("  openssl speed, 4 KiB     %8.0f MiB/s (in memory)\n", openssl_memory);
    // Times are divided as tool over ours, so a value above 1 means the SHA1 class was faster. The
    // openssl speed ratio divides throughputs the other way round and reads the same.
    std::printf("ratio SHA1 / openssl sha1: %.2fx\n", openssl / ours);
    std::printf("ratio SHA1 / sha1sum:      %.2fx\n", sha1sum / ours);
    std::printf("ratio from_file / openssl: %.2fx\n", openssl / ours_file);
    // A figure of 0 means no number was found in the output, so the division is skipped.
    if (openssl_memory > 0) std::printf("ratio SHA1 / openssl speed: %.2fx\n", mib_per_second(ours) / openssl_memory);
    return 0;
}
