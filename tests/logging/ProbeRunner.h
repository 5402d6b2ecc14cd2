#pragma once
// Runs a probe program (a fresh process) with arguments; returns its exit status, or -1 when it
// did not exit normally (a signal, a sanitizer abort).
#include <filesystem>
#include <string>
#include <vector>

int runProbe(const std::string& program, const std::vector<std::string>& arguments);

// An empty folder for one test, removed with everything in it at the end of the test.
struct TempFolder {
    TempFolder();
    ~TempFolder();
    std::filesystem::path path;
};

std::string readFile(const std::filesystem::path& file);
std::vector<std::string> splitLines(const std::string& text);
