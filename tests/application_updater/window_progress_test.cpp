// How the update tasks drive the progress window: the preparation order and the mapping of the
// driver's callbacks.
#include <gtest/gtest.h>

#include "application/tasks/WindowProgress.h"
#include "tests/application_updater/recording_window.h"

namespace {

using kelmor_test::RecordingWindow;
using Calls = std::vector<std::string>;

TEST(WindowProgress, PreparationShowsThenZeroesThenTitlesThenClearsTheStatus) {
    RecordingWindow window;
    prepareWindow(window, "Updating launcher bootstrap...");
    // The whole list is compared, so an additional call or another order fails too.
    EXPECT_EQ(window.calls(),
              (Calls{"show", "setProgress(0)", "setTitle(Updating launcher bootstrap...)", "setStatus()"}));
}

TEST(WindowProgress, ProgressCallbackMapsPercentagesAndIndeterminatePhases) {
    // Any negative value means an indeterminate phase, so -0.5 acts like -1.0 and sets no
    // progress. Zero already counts as a percentage: it first switches the indeterminate state
    // off, then sets 0.
    const struct {
        double reported;
        Calls calls;
    } cases[] = {
        {-1.0, {"setIndeterminate(true)"}},
        {-0.5, {"setIndeterminate(true)"}},
        {42.5, {"setIndeterminate(false)", "setProgress(42.5)"}},
        {0.0, {"setIndeterminate(false)", "setProgress(0)"}},
        {99.5, {"setIndeterminate(false)", "setProgress(99.5)"}},
    };
    for (const auto& c : cases) {
        // A fresh window for each case, as recorded calls would otherwise add up.
        RecordingWindow window;
        progressToWindow(window)(c.reported);
        EXPECT_EQ(window.calls(), c.calls) << c.reported;
    }
}

TEST(WindowProgress, StatusCallbackPassesTheTextOn) {
    RecordingWindow window;
    auto status = statusToWindow(window);
    std::string text = "Downloading update files...";
    status(text);
    // The recorded call must keep the text it was given, whatever the caller's string becomes
    // later. An empty text is passed on as well.
    text = "changed afterwards";
    status("");
    EXPECT_EQ(window.calls(), (Calls{"setStatus(Downloading update files...)", "setStatus()"}));
}

}  // namespace
