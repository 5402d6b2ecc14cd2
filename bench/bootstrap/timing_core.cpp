// A launcher core that only notes when it was started: RunLauncher writes the CLOCK_MONOTONIC
// time in nanoseconds to "run_launcher_ns" in the game-data folder and returns 0.
#include <time.h>

#include <cstdio>
#include <string>

#define TIMING_CORE_EXPORT extern "C" __attribute__((visibility("default")))

TIMING_CORE_EXPORT int GetABIVersion() { return 1; }

TIMING_CORE_EXPORT void SetBootstrapVersionInfo(const char*, const char*, const char*) {}

TIMING_CORE_EXPORT int RunLauncher(const char* gameDataDir, const char*, const char*, int, char**) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    if (std::FILE* out = std::fopen((std::string(gameDataDir) + "/run_launcher_ns").c_str(), "w")) {
        std::fprintf(out, "%lld\n", ns);
        std::fclose(out);
    }
    return 0;
}
