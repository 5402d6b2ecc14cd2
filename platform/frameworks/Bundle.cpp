/*
 * Treats a bundle as a folder plus the path of its executable, and looks up functions in that
 * executable by name. Both factories use the running executable's resolved path: mainBundle()
 * derives the folder from it, and bundleWithPath() uses it to recognise the main bundle. Loading
 * waits for the first functionPointerForName(), which shares the handle with isLoaded() under the
 * mutex.
 */
#include "platform/frameworks/Bundle.h"

#include "platform/frameworks/ExecutablePath.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace kelmor::platform::frameworks {
namespace {

std::string resolvedExecutablePath() {
    std::uint32_t size = 4096;
    std::vector<char> buffer(size);
    if (getExecutablePath(buffer.data(), &size) != 0) {
        // When the buffer was too small, the first call has put the needed length in size, so one
        // retry is enough. When the path could not be read, size is unchanged and the retry merely
        // repeats the query.
        buffer.resize(size);
        if (getExecutablePath(buffer.data(), &size) != 0) return {};
    }
    char resolved[PATH_MAX];
    if (realpath(buffer.data(), resolved)) return resolved;
    return buffer.data();
}

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Also covers an empty path, so mainBundle() gets the folder "." when the executable's path is
    // unknown.
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The main bundle's folder for an executable path: B for B/Contents/MacOS/<name>, else its folder.
std::string bundleFolderOf(const std::string& executable) {
    const std::string folder = parentOf(executable);
    const std::string marker = "/Contents/MacOS";
    // /Apps/K.app/Contents/MacOS becomes /Apps/K.app. The second size test excludes a folder equal
    // to the marker itself, which would leave an empty bundle path.
    if (endsWith(folder, marker) && folder.size() > marker.size()) return folder.substr(0, folder.size() - marker.size());
    return folder;
}

std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

Bundle::Bundle(std::string bundlePath, std::string executablePath)
    : bundlePath_(std::move(bundlePath)), executablePath_(std::move(executablePath)) {}

std::unique_ptr<Bundle> Bundle::mainBundle() {
    const std::string executable = resolvedExecutablePath();
    return std::unique_ptr<Bundle>(new Bundle(bundleFolderOf(executable), executable));
}

std::unique_ptr<Bundle> Bundle::bundleWithPath(const std::string& folder) {
    struct stat info {};
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    const std::string path = withoutTrailingSlashes(folder);

    const std::string executable = resolvedExecutablePath();
    // Both sides are resolved, so a symbolic link to the main bundle matches too and gets the
    // running executable instead of a name built from the folder. The bundle keeps the caller's
    // spelling of the path.
    if (!executable.empty() && canonical(path) == canonical(bundleFolderOf(executable))) {
        return std::unique_ptr<Bundle>(new Bundle(path, executable));
    }
    std::string name = lastComponent(path);
    // Plug.bundle gives Plug and a.b.bundle gives a.b; a name whose only dot comes first, such as
    // .hidden, stays whole.
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return std::unique_ptr<Bundle>(new Bundle(path, path + "/Contents/MacOS/" + name));
}

void* Bundle::functionPointerForName(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handle_) {
        // Never closed: callers keep function addresses for the life of the process.
        handle_ = dlopen(executablePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return nullptr;
    }
    return dlsym(handle_, name.c_str());
}

bool Bundle::isLoaded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handle_ != nullptr;
}

} // namespace kelmor::platform::frameworks
