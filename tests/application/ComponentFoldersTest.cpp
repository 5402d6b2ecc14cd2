// The component folders of every platform, and a launcher folder given by the user.
#include <gtest/gtest.h>

#include "application/ComponentFolders.h"

namespace {

using kelmor::filesystem::path;

TEST(ComponentFolders, FollowThePlatformsRule) {
    struct Case {
        bool isOSX;
        bool isLinux;
        const char* given;
        const char* launcher;
        const char* runtime;
    };
    // With either platform flag set, both folders lie under the first path, "/w"; with neither,
    // the launcher is "game" under the second, "/a". A given folder replaces the launcher folder
    // alone and is kept as written, so "rel" stays relative and the runtime does not move.
    const Case cases[] = {
        {true, false, "", "/w/launcher", "/w/runtime/jre-x64"}, {false, true, "", "/w/launcher", "/w/runtime/jre-x64"},
        {false, false, "", "/a/game", "/a/runtime/jre-x64"},    {true, false, "/mine", "/mine", "/w/runtime/jre-x64"},
        {false, false, "rel", "rel", "/a/runtime/jre-x64"},
    };
    for (const Case& c : cases) {
        const auto folders = componentFolders(c.isOSX, c.isLinux, path::fromUnixyPath("/w"), path::fromUnixyPath("/a"),
                                              path::fromUnixyPath(c.given), "jre-x64");
        // The flags and the given folder are printed to tell which row failed.
        EXPECT_EQ(folders.launcherDir.toUnixyPath(), c.launcher) << c.isOSX << c.isLinux << c.given;
        EXPECT_EQ(folders.runtimeDir.toUnixyPath(), c.runtime) << c.isOSX << c.isLinux << c.given;
    }
}

}  // namespace
