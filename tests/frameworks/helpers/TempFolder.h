#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelmor_test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelmor-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::vector<std::string> readLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// For children that are not waited for: the file appears (by rename) once they are done.
inline bool waitForFile(const std::string& file, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Lays out <folder>/<name>/Contents/MacOS/<executable> as a copy of `code`, marked executable.
inline std::string makeBundle(const std::filesystem::path& folder, const std::string& name,
                              const std::string& executable, const std::string& code) {
    const auto bundle = folder / name;
    const auto macos = bundle / "Contents" / "MacOS";
    std::filesystem::create_directories(macos);
    std::filesystem::copy_file(code, macos / executable);
    std::filesystem::permissions(macos / executable, std::filesystem::perms::owner_all);
    return bundle.string();
}

} // namespace kelmor_test
