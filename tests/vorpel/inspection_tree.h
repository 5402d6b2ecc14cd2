#pragma once
// Real trees on disk for inspection tests, and what the system's sha1sum says of them.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "filesystem/path.h"
#include "tests/fixtures/temp_folder.h"

namespace vorpel::testing {

inline void writeFile(const std::filesystem::path& file, const std::string& bytes, bool executable = false) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    std::filesystem::permissions(file, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
}

inline std::string randomBytes(std::size_t size, unsigned stream) {
    std::mt19937 generator(stream);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Relative path (Unixy text) to digest, from `sha1sum` over every regular file below root.
inline std::map<std::string, std::string> sha1sumOf(const std::filesystem::path& root) {
    const std::string command = "cd '" + root.string() + "' && find . -type f -print0 | xargs -0 -r sha1sum";
    std::map<std::string, std::string> digests;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return digests;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // "<40 digits>  ./<path>"
        if (text.size() > 44) digests[text.substr(44)] = text.substr(0, 40);
    }
    ::pclose(pipe);
    return digests;
}

inline kelmor::filesystem::path toPath(const std::filesystem::path& p) {
    return kelmor::filesystem::path::fromUnixyPath(p.string());
}

}  // namespace vorpel::testing
