#pragma once
// A run's folders in a temporary folder, the Settings built over them, and what the launcher
// start records and logs while a test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/Settings.h"
#include "platform/Platform.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/sentry_events/RecordCapture.h"

namespace start_test {

// <root>/app (application folder), <root>/data (work folder) with its runtime's java program,
// <root>/launcher (launcher folder) and <root>/tmp.
class StartFixture : public sentry::test::RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        root = std::filesystem::canonical(folder.path()).string();
        prepareFolders();
    }

    // Empties the root and lays out the application folder and the runtime's java program.
    void prepareFolders() {
        for (const auto& entry : std::filesystem::directory_iterator(root)) std::filesystem::remove_all(entry);
        std::filesystem::create_directories(root + "/app");
        java = root + "/data/runtime/jre-x64/" + kelmor::platform::getJavaExecutablePath().toUnixyPath();
        std::filesystem::create_directories(std::filesystem::path(java).parent_path());
        std::ofstream(java) << "#!/bin/sh\n";
        std::filesystem::permissions(java, std::filesystem::perms::owner_all);
    }

    // Settings from the program path, the folder options and `extra`.
    Settings& makeSettings(const std::vector<std::string>& extra = {}) {
        args = {root + "/app/bootstrap", "--nativeStartupPath", root + "/app", "--workDir=" + root + "/data",
                "--launcherComponentDir=" + root + "/launcher", "--tmpDir=" + root + "/tmp"};
        args.insert(args.end(), extra.begin(), extra.end());
        settings.emplace(args);
        return *settings;
    }

    // Copies a sample core variant into the launcher folder as "launcher.bundle". A fresh copy
    // is fresh code: the loader keeps each loaded file for the life of the process.
    void installCore(const std::string& bundle) {
        std::filesystem::create_directories(root + "/launcher");
        std::filesystem::copy(bundle, root + "/launcher/launcher.bundle", std::filesystem::copy_options::recursive);
    }

    std::vector<std::string> crumbTexts(const std::string& category) {
        std::vector<std::string> texts;
        for (const auto& crumb : sink->crumbs)
            if (crumb.category.get() == category) texts.push_back(crumb.message.get());
        return texts;
    }

    kelmor_test::TempFolder folder;
    std::string root;
    std::string java;
    std::vector<std::string> args;
    std::optional<Settings> settings;
};

// Whether `text` ends with `tail`.
inline bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace start_test
