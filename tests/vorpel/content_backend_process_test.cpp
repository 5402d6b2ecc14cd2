/*
 * Starts a content backend process, has it generate a release, and checks that the process and its
 * directory are gone once the owning object is destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fixtures/content_backend_process.h"

namespace {

namespace fs = std::filesystem;

TEST(ContentBackendProcess, ServesAGeneratedReleaseAndStopsWithItsOwner) {
    fs::path tree = fs::temp_directory_path() / ("release-tree-" + std::to_string(::getpid()));
    fs::create_directories(tree / "bin");
    std::ofstream(tree / "bin" / "run") << "#!/bin/sh\n";
    // Declared outside the block because both are checked after the backend object is gone.
    pid_t backendPid = -1;
    std::string root;
    {
        fixtures::ContentBackendProcess backend;
        ASSERT_TRUE(backend.running());
        std::optional<std::string> entry = backend.makeRelease(tree.string(), "launcher-core", "7");
        ASSERT_TRUE(entry.has_value());
        EXPECT_NE(entry->find(backend.url("manifests/launcher-core/7.json")), std::string::npos) << *entry;
        EXPECT_TRUE(fs::exists(fs::path(backend.root()) / "manifests/launcher-core/7.json"));
        EXPECT_TRUE(backend.setFault("/manifests/launcher-core/7.json", "404", "\"count\": 1"));
        EXPECT_FALSE(backend.setFault("/x", "no-such-mode"));
        EXPECT_TRUE(backend.reset());
        EXPECT_TRUE(backend.requestLog().empty());  // control requests are not logged
        backendPid = backend.pid();
        root = backend.root();
    }
    fs::remove_all(tree);
    // Must come before kill, where 0 or -1 would address a group or many processes. Signal 0 only
    // asks whether the process exists, and a child not yet reaped would still count.
    ASSERT_GT(backendPid, 0);
    EXPECT_EQ(::kill(backendPid, 0), -1);  // stopped and reaped
    EXPECT_FALSE(fs::exists(root));
}

}  // namespace
