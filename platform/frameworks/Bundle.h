#pragma once
// Stand-in for NSBundle/CFBundle: a bundle is a folder `B` whose code lies at
// `B/Contents/MacOS/<executable>`.
//
// The main bundle is `B` when the running executable lies at `B/Contents/MacOS/<name>`, and
// otherwise the executable's own folder (as for an unbundled program). A bundle made from a path
// is null when that folder does not exist. Its executable is the running program when it is the
// main bundle, else `X.bundle/Contents/MacOS/X`. The first function lookup loads that code with
// dlopen (resolved now, symbols kept local); it is never unloaded while the process runs. A
// missing file or symbol gives a null function.
#include <memory>
#include <mutex>
#include <string>

namespace kelmor::platform::frameworks {

class Bundle {
public:
    // Never null; the answer is worked out anew at each call.
    static std::unique_ptr<Bundle> mainBundle();
    // Null when `folder` is not an existing folder.
    static std::unique_ptr<Bundle> bundleWithPath(const std::string& folder);

    const std::string& bundlePath() const { return bundlePath_; }
    const std::string& executablePath() const { return executablePath_; }

    // Loads the code on first use (a failed load is tried again at the next lookup).
    void* functionPointerForName(const std::string& name);
    bool isLoaded() const;

private:
    Bundle(std::string bundlePath, std::string executablePath);

    std::string bundlePath_;
    std::string executablePath_;
    mutable std::mutex mutex_;
    void* handle_ = nullptr;
};

} // namespace kelmor::platform::frameworks
