/*
 * Answers where the running program, its application folder and the Java executable lie. For the
 * first two, an option on the command line is tried first, and the system is asked only when it
 * gives no value.
 */
#include "platform/ArgumentOption.h"
#include "platform/Platform.h"

#include "platform/frameworks/Bundle.h"
#include "platform/frameworks/ExecutablePath.h"
#include "platform/frameworks/SystemLog.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace kelmor::platform {

kelmor::filesystem::path getApplicationExecutableName(const std::vector<std::string>& args) {
    if (const auto given = optionValue(args, "--nativeExecutable")) {
        frameworks::systemLog("Found executable path: %s", given->c_str());
        return kelmor::filesystem::path::fromUnixyPath(*given);
    }

    char loaderPath[4096];
    std::uint32_t size = sizeof loaderPath;
    // A path longer than 4095 characters fails here just like one that cannot be read, since the
    // NUL needs a byte too.
    if (frameworks::getExecutablePath(loaderPath, &size) != 0) return {};

    // When the path cannot be resolved, the loader's own text is the best answer there is.
    char resolved[PATH_MAX];
    const char* answer = realpath(loaderPath, resolved) ? resolved : loaderPath;
    // On success the size is still the buffer's 4096, not the length of the path.
    frameworks::systemLog("Claimed it found a path: %s (%s) %u", loaderPath, answer, static_cast<unsigned>(size));
    return kelmor::filesystem::path::fromUnixyPath(answer);
}

kelmor::filesystem::path getApplicationDir(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    if (const auto given = optionValue(args, "--nativeStartupPath")) {
        return kelmor::filesystem::path::fromUnixyPath(*given);
    }
    // A program at /Apps/K.app/Contents/MacOS/k gives /Apps/K.app/Contents; an unbundled
    // /opt/k/run gives /opt/k/Contents.
    return kelmor::filesystem::path::fromUnixyPath(frameworks::Bundle::mainBundle()->bundlePath()) / "Contents";
}

kelmor::filesystem::path getJavaExecutablePath() {
    return kelmor::filesystem::path::fromAbstractPath("jre.bundle/Contents/Home/bin/java");
}

} // namespace kelmor::platform
