// The world the updater mode runs in, for one test: a private loopback with the content backend
// on the port of the built-in manifest address, a home folder, work, temporary and launcher
// folders, an application bundle, and helpers to publish releases and read the result.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "application/BuildConfig.h"
#include "application/utils/LauncherConfiguration.h"
#include "application/utils/RelaunchMark.h"
#include "tests/application_updater/private_network.h"
#include "tests/fixtures/content_backend_process.h"
#include "tests/fixtures/home_environment.h"
#include "tests/fixtures/temp_folder.h"

namespace kelmor_test {

namespace fs = std::filesystem;

// Relative path -> content; a content starting with "->" makes a symbolic link to the rest.
using Tree = std::map<std::string, std::string>;

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline void writeTree(const fs::path& root, const Tree& tree) {
    fs::create_directories(root);
    for (const auto& [relative, content] : tree) {
        if (content.rfind("->", 0) == 0) {
            fs::create_directories((root / relative).parent_path());
            fs::create_symlink(content.substr(2), root / relative);
        } else {
            writeFile(root / relative, content);
        }
    }
}

// True when `root` holds exactly `tree` (files with their contents, links with their targets),
// apart from the names in `ignored`.
inline ::testing::AssertionResult holdsTree(const fs::path& root, const Tree& tree,
                                            const std::vector<std::string>& ignored = {".version"}) {
    Tree found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (std::find(ignored.begin(), ignored.end(), relative) != ignored.end()) continue;
        if (it->is_symlink()) found[relative] = "->" + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file()) found[relative] = readFile(it->path());
    }
    if (ec) return ::testing::AssertionFailure() << root << ": " << ec.message();
    if (found == tree) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << root << " holds:";
    for (const auto& [name, content] : found)
        failure << " " << name << "=" << (content.size() > 40 ? std::to_string(content.size()) + " bytes" : content);
    return failure;
}

class UpdaterScene : public ::testing::Test {
protected:
    static std::string manifestUrl() { return BuildConfig.updateManifestURL; }
    // The port and the path of the built-in address ("http://127.0.0.1:18765/v1/...").
    static int manifestPort() {
        const std::string url = manifestUrl();
        const std::size_t colon = url.find(':', url.find("//") + 2);
        return std::atoi(url.c_str() + colon + 1);
    }
    static std::string manifestPath() {
        const std::string url = manifestUrl();
        return url.substr(url.find('/', url.find("//") + 2) + 1);
    }

    void SetUp() override {
        ASSERT_TRUE(enterPrivateNetwork()) << "needs root for a network namespace";
        backend = std::make_unique<fixtures::ContentBackendProcess>(KELMOR_FIXTURES_DIR, std::vector<std::string>{},
                                                                     manifestPort());
        ASSERT_TRUE(backend->running());
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        startFolder = here;
        fs::create_directories(home);
        fs::create_directories(work);
        writeFile(executable, "bootstrap code");
        fs::permissions(executable, fs::perms::owner_all);
    }

    void TearDown() override {
        // The settings made the application folder the current one; it is about to go.
        fs::current_path(startFolder);
    }

    // Publishes `tree` as release `version` of `component` in the product manifest.
    void publish(const std::string& component, const std::string& version, const Tree& tree,
                 std::vector<std::string> extra = {}) {
        const fs::path source = temp.path() / "releases" / (component + "-" + version);
        writeTree(source, tree);
        extra.insert(extra.end(), {"--product", manifestPath()});
        ASSERT_TRUE(backend->makeRelease(source.string(), component, version, extra)) << component << " " << version;
    }

    // The release manifest's path on the backend for a published release.
    static std::string releaseManifestPath(const std::string& component, const std::string& version) {
        return "/manifests/" + component + "/" + version + ".json";
    }

    // How many requests the backend served for `path` ("/..." as the client asked it).
    std::size_t requestsFor(const std::string& path) const {
        std::size_t count = 0;
        for (const std::string& line : backend->requestLog())
            if (line.find("\"path\": \"" + path + "\"") != std::string::npos) ++count;
        return count;
    }

    // The arguments the bootstrap gives the updater executable, then its own.
    std::vector<std::string> updaterArguments(const std::vector<std::string>& own = {}) const {
        return updaterArguments(bundle / "Contents", own);
    }
    std::vector<std::string> updaterArguments(const fs::path& startupPath, const std::vector<std::string>& own) const {
        std::vector<std::string> args = {
            (bundle / "Contents" / "Orvalinth Updater.app" / "Contents" / "MacOS" / "nativeUpdater").string(),
            "--nativePath", bundle.string(), "--nativeStartupPath", startupPath.string(),
            "--nativeExecutable", executable.string(),
            "--workDir=" + work.string(), "--tmpDir=" + tmp.string()};
        args.insert(args.end(), own.begin(), own.end());
        return args;
    }

    fs::path launcherDir() const { return work / "launcher"; }
    fs::path runtimeDir() const { return work / "runtime" / "jre-x64"; }

    TempFolder temp;
    fs::path home = temp.path() / "home";
    fs::path work = temp.path() / "work";
    fs::path tmp = temp.path() / "tmp";
    fs::path bundle = temp.path() / "Applications" / "Orvalinth.app";
    fs::path executable = bundle / "Contents" / "MacOS" / "launcher";
    ScopedEnv homeVariable{"HOME", home.c_str()};
    ScopedEnv relaunchedVariable{RelaunchMark::kVariable, nullptr};
    std::unique_ptr<fixtures::ContentBackendProcess> backend;
    fs::path startFolder;
};

}  // namespace kelmor_test
