// A place for one Settings construction: a fresh folder with an application folder, a home
// and a temporary folder, HOME and TMPDIR pointing into it, and the current folder restored
// afterwards (the constructor changes it).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/Settings.h"
#include "tests/fixtures/home_environment.h"
#include "tests/fixtures/temp_folder.h"

namespace apptest {

class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
        : previous_(std::filesystem::current_path()),
          home_("HOME", (folder / "home").c_str()),
          tmp_("TMPDIR", (folder / "tmp").c_str()) {
        // Other users may pass through, for the cases that run as one.
        ::chmod(folder.path().c_str(), 0755);
        std::filesystem::create_directories(folder / "app");
        std::filesystem::create_directories(folder / "tmp");
    }
    ~SettingsFixture() override { std::filesystem::current_path(previous_); }

    std::string root() const { return folder.path().string(); }
    std::string app() const { return folder / "app"; }
    std::string dataFolder() const { return folder / "home/Library/Application Support/orvalinth"; }
    std::string tmpFolder() const { return folder / "tmp/OrvalinthLauncher"; }

    // The program path, the bundle location options pointing into the folder, then `options`.
    std::vector<std::string> argsWith(const std::vector<std::string>& options) const {
        std::vector<std::string> args = {"/prog", "--nativeStartupPath", app(), "--nativeExecutable",
                                         folder / "app/MacOS/exe"};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }

    // Replaces "{T}", "{APP}", "{DATA}" and "{TMP}" by the folders they name.
    std::string expand(std::string text) const {
        text = Settings::replaceString(text, "{T}", root());
        text = Settings::replaceString(text, "{APP}", app());
        text = Settings::replaceString(text, "{DATA}", dataFolder());
        return Settings::replaceString(text, "{TMP}", tmpFolder());
    }

    kelmor_test::TempFolder folder;

private:
    std::filesystem::path previous_;
    kelmor_test::ScopedEnv home_;
    kelmor_test::ScopedEnv tmp_;
};

}  // namespace apptest
