// A fresh process that opens its log file again, truncating it, while other threads log.
// Usage: logging_reopen_probe <file> <rounds>. Exit status 0 when the file never held a NUL byte
// after a reopening, 1 when it did, 2 on bad arguments.
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"
#include "logging/LogFile.h"

namespace {

bool holdsNul(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text.find('\0') != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string file = argv[1];
    const int rounds = std::stoi(argv[2]);
    kelmor::filesystem::posix_filesystem fs;
    const auto path = kelmor::filesystem::path::fromUnixyPath(file);
    logging::open(fs, path, false);

    for (int round = 0; round < rounds; ++round) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int i = 0; i < 4; ++i) {
            writers.emplace_back([&stop, i] {
                while (!stop.load()) KELMOR_LOG(Info) << "writer " << i << " keeps the file growing";
            });
        }
        // Let the file grow well past what the reopened stream writes before the writers stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        logging::open(fs, path, false);
        stop = true;
        for (std::thread& writer : writers) writer.join();
        if (holdsNul(file)) return 1;
    }
    return 0;
}
