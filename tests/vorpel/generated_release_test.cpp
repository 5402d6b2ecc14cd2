// A release manifest made from a real tree by the content backend's release generator describes
// exactly what inspecting that tree finds: nothing in the safety rules gets in the way of a
// legitimate release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"
#include "filesystem/posix_filesystem.h"
#include "inspection_tree.h"
#include "util/SHA1.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;
using testing::randomBytes;
using testing::toPath;
using testing::writeFile;

// Describes one tree twice, through the generator's manifest and by inspection, and expects the
// same files, directories and links. Update plans are then computed from a matching and from an
// empty installation.
TEST(GeneratedRelease, ItsManifestAndItsInspectedTreeAgree) {
    kelmor_test::TempFolder folder;
    const auto tree = folder.path() / "tree";
    writeFile(tree / "bin" / "run", "#!/bin/sh\n", true);
    writeFile(tree / "lib" / "v1" / "core.dylib", randomBytes(50000, 3));
    // Same size and seed as core.dylib, so the bytes are equal: five regular files hold only four
    // different contents.
    writeFile(tree / "lib" / "v1" / "copy.dylib", randomBytes(50000, 3));
    writeFile(tree / "lib" / "v1" / "text.txt", std::string(20000, 'z'));  // LZMA makes it smaller
    writeFile(tree / "empty", "");
    std::filesystem::create_directories(tree / "share" / "nothing");
    std::filesystem::create_directory_symlink("v1", tree / "lib" / "current");
    // The target is relative to lib/v1, so two steps up lead to the tree's root and the link stays
    // inside the tree.
    std::filesystem::create_symlink("../../bin/run", tree / "lib" / "v1" / "run");

    // The fixtures directory is a string literal joined in at compile time. Single quotes keep
    // paths with spaces whole, and only standard output is dropped, so the generator's errors stay
    // visible.
    const std::string command = "python3 '" KELMOR_FIXTURES_DIR "/make_release.py' --tree '" + tree.string() +
                                "' --out '" + (folder.path() / "backend").string() +
                                "' --base-url http://127.0.0.1:1/ --component launcher-core --version 7 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    ::testing::internal::CaptureStderr();
    const release target = release::fromVorpelManifestFile(
        fs, toPath(folder.path() / "backend" / "manifests" / "launcher-core" / "7.json"), ec);
    const release installed = release::fromInspectedFolder(fs, toPath(tree), ec);
    // Neither read may print a complaint, even one that would leave the release valid.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(target.valid);
    ASSERT_TRUE(installed.valid);

    EXPECT_EQ(target.files, installed.files);
    EXPECT_EQ(target.directories, installed.directories);
    EXPECT_EQ(target.links, installed.links);

    const path staging = toPath(folder.path() / "staging");
    // Installed and target agree, so a valid plan with no operations is expected; an invalid plan
    // could also be empty, hence both checks.
    const update_solution nothing = computeUpdateSolution(staging, installed, target);
    EXPECT_TRUE(nothing.valid);
    EXPECT_TRUE(nothing.operations.empty());

    // A default release stands for an empty installation, so every distinct content has to be
    // downloaded.
    const update_solution fresh = computeUpdateSolution(staging, release(), target);
    ASSERT_TRUE(fresh.valid);
    EXPECT_EQ(fresh.downloads.size(), 4u);  // run, the shared dylib content, text.txt, empty
    for (const download_operation& download : fresh.downloads) {
        // What is fetched is the object the generator wrote under its own SHA-1.
        const auto object = folder.path() / "backend" / "objects" / download.source_sha1;
        EXPECT_EQ(SHA1::from_file(object.string()), download.source_sha1);
        // The staged file is named by sha1, while the object on the server is named by
        // source_sha1.
        EXPECT_EQ(download.target, staging / download.sha1);
        EXPECT_EQ(download.url, "http://127.0.0.1:1/objects/" + download.source_sha1);
    }
    const auto decompressed = std::count_if(fresh.operations.begin(), fresh.operations.end(), [](const update_operation& op) {
        return op.type == UpdateOperationType::Decompress;
    });
    // Only a lower bound, met by text.txt with its 20000 equal bytes; whether other files are
    // stored compressed is up to the generator.
    EXPECT_GE(decompressed, 1);
}

}  // namespace
}  // namespace vorpel
