/*
 * Checks lookup, moving and release of a PluginLibrary on top of the in-process loader. The fake
 * library writes "release" to the shared journal when it is destroyed, so the tests read ownership
 * from that journal, even after the library itself is gone.
 */
#include "plugin/PluginLibrary.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/plugin/fake_loader.h"

namespace {

using kelmor::filesystem::path;
using plugin_test::FakeLoader;
using Events = std::vector<std::string>;

int answer() { return 7; }

TEST(PluginLibrary, FindsSymbolsOfAnOpenedLibraryAndNullOtherwise) {
    FakeLoader loader("/core.bundle", {{"Answer", plugin_test::symbol(&answer)}});
    PluginLibrary library(path::fromUnixyPath("/core.bundle"), loader);
    ASSERT_TRUE(library.loaded());
    EXPECT_EQ(library.getSymbol("Answer"), plugin_test::symbol(&answer));
    EXPECT_EQ(library.getSymbol("Missing"), nullptr);
    // The null has to be stopped before the fake library, which would build a std::string from it.
    EXPECT_EQ(library.getSymbol(nullptr), nullptr);

    PluginLibrary absent(path::fromUnixyPath("/elsewhere.bundle"), loader);
    EXPECT_FALSE(absent.loaded());
    EXPECT_EQ(absent.getSymbol("Answer"), nullptr);
}

TEST(PluginLibrary, MovingTransfersTheLibraryAndAssigningOverOneReleasesIt) {
    FakeLoader loader("/core.bundle", {{"Answer", plugin_test::symbol(&answer)}});
    PluginLibrary first(path::fromUnixyPath("/core.bundle"), loader);
    PluginLibrary moved(std::move(first));
    EXPECT_FALSE(first.loaded());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(first.getSymbol("Answer"), nullptr);
    EXPECT_TRUE(moved.loaded());

    PluginLibrary second(path::fromUnixyPath("/core.bundle"), loader);
    // Drops the two opens, so the release seen next can only come from the assignment.
    loader.journal->events.clear();
    moved = std::move(second);
    EXPECT_EQ(loader.journal->events, Events{"release"});
    EXPECT_TRUE(moved.loaded());
    EXPECT_FALSE(second.loaded());  // NOLINT(bugprone-use-after-move)
}

TEST(PluginLibrary, DestructionReleasesTheLibraryOnce) {
    FakeLoader loader("/core.bundle", {});
    {
        PluginLibrary library(path::fromUnixyPath("/core.bundle"), loader);
        // Both objects end at the brace, but the first was emptied by the move, so one release is
        // expected.
        PluginLibrary taken(std::move(library));
    }
    EXPECT_EQ(loader.journal->events, (Events{"open /core.bundle", "release"}));
}

}  // namespace
