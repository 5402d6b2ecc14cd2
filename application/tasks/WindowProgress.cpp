/*
 * Adapts the update driver's callbacks to calls on a window. Percentages and status texts go to
 * any window, while byte counts and line endings go only to one that also implements the matching
 * interface, found by a cast at run time.
 */
#include "application/tasks/WindowProgress.h"

#include "application/TerminalLine.h"
#include "application/TransferCounts.h"

// Each task starts here, so a window used for several components loses the percentage and status
// left by the previous one.
void prepareWindow(Window& window, const std::string& title) {
    window.show();
    window.setProgress(0.0);
    window.setTitle(title);
    window.setStatus("");
}

std::function<void(double)> progressToWindow(Window& window) {
    return [&window](double percent) {
        if (percent < 0) {
            window.setIndeterminate(true);
            return;
        }
        window.setIndeterminate(false);
        window.setProgress(percent);
    };
}

std::function<void(const std::string&)> statusToWindow(Window& window) {
    return [&window](const std::string& status) { window.setStatus(status); };
}

update_watchers watchersFor(Window& window) {
    update_watchers watchers;
    // A cast across to an unrelated interface: it gives null when the window does not implement
    // it, and the watcher then stays empty.
    if (auto* counts = dynamic_cast<TransferCounts*>(&window)) {
        // The driver's sums are never negative.
        watchers.transferred = [counts](std::int64_t received, std::int64_t total) {
            counts->setTransferred(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total));
        };
        watchers.transfersEnded = [counts] { counts->clearTransferred(); };
    }
    if (auto* line = dynamic_cast<TerminalLine*>(&window)) watchers.beforeOutput = [line] { line->endLine(); };
    return watchers;
}

void updateEnded(Window& window) {
    // Needed after a success too, because the clean-up phase comes after beforeOutput and can have
    // started a new line.
    if (auto* line = dynamic_cast<TerminalLine*>(&window)) line->endLine();
}
