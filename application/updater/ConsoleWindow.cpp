/*
 * Shows progress on a file descriptor in one of two ways. On a terminal the setters mostly just
 * record state, and a drawer thread rewrites one line at a fixed interval; elsewhere they write
 * plain lines themselves, for new titles, new statuses and tenths reached. One mutex guards the
 * state, since the calls may come from different threads. The private helpers do not lock and
 * expect their caller to hold it.
 */
#include "application/updater/ConsoleWindow.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace {

// The width assumed when a terminal does not say: wide enough for the bar and a short status,
// narrow enough for any real terminal, so the line never wraps.
constexpr unsigned kFallbackColumns = 80;

// Clears the terminal line the cursor stands on and returns to its start.
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

ConsoleWindow::ConsoleWindow(int fd) : ConsoleWindow(fd, Options{::isatty(fd) == 1}) {}

ConsoleWindow::ConsoleWindow(int fd, Options options) : fd_(fd), options_(options) {}

ConsoleWindow::~ConsoleWindow() {
    {
        // Set under the mutex so that the drawer cannot miss it between testing the flag and going
        // to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined without the mutex, which the drawer must take again to leave its wait.
    if (drawer_.joinable()) drawer_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (options_.terminal && shown_) {
        // The drawer stops without a last redraw, so a change made since its last tick is drawn
        // here.
        if (dirty_) redraw();
        finishLine();
    }
}

void ConsoleWindow::show() {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_ = true;
    // Lets the next task shown in the same window print its tenths from the start.
    tenthsPrinted_ = 0;
    // A second show() finds the thread joinable and starts no other. The new thread first waits
    // for the mutex held here.
    if (options_.terminal && !drawer_.joinable() && !stopping_) drawer_ = std::thread([this] { drawLoop(); });
    printTitle();
    changed();
}

void ConsoleWindow::setProgress(double percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.percent = console::clampPercent(percent);
    changed();
    printPlainTenths();
}

void ConsoleWindow::setIndeterminate(bool indeterminate) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.indeterminate = indeterminate;
    changed();
}

void ConsoleWindow::setTitle(std::string title) {
    std::lock_guard<std::mutex> lock(mutex_);
    title_ = std::move(title);
    printTitle();
}

void ConsoleWindow::setStatus(std::string status) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.status = std::move(status);
    changed();
    if (options_.terminal || !shown_ || state_.status == lastPlainStatus_) return;
    // An empty status is remembered though not printed, so the same text is printed again when an
    // empty one came between.
    lastPlainStatus_ = state_.status;
    if (!lastPlainStatus_.empty()) write(console::printable(lastPlainStatus_) + "\n");
}

void ConsoleWindow::setTransferred(std::uint64_t received, std::uint64_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.bytes = console::ByteCounts{received, total};
    changed();
}

void ConsoleWindow::clearTransferred() {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.bytes.reset();
    changed();
}

void ConsoleWindow::endLine() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!options_.terminal || !shown_) return;
    // Draws pending changes first, so that the line left behind shows the latest state.
    if (dirty_) redraw();
    finishLine();
    // Without this an indeterminate phase would draw its spinner again at the next tick, into
    // whatever output follows.
    held_ = true;
}

void ConsoleWindow::changed() {
    dirty_ = true;
    held_ = false;
}

void ConsoleWindow::printTitle() {
    if (!shown_ || title_.empty() || title_ == printedTitle_) return;
    printedTitle_ = title_;
    // The title takes the place of the progress line, which the drawer then draws again below it.
    if (options_.terminal && lineDrawn_) write(kClearLine);
    lineDrawn_ = false;
    write(console::printable(title_) + "\n");
    changed();
}

void ConsoleWindow::printPlainTenths() {
    if (options_.terminal || !shown_) return;
    // Rounded down, so 37.5 counts as 3. A jump from 10 to 50 prints just "50%", and a fall in the
    // percentage prints nothing.
    const auto tenths = static_cast<unsigned>(std::floor(state_.percent / 10.0));
    if (tenths <= tenthsPrinted_) return;
    tenthsPrinted_ = tenths;
    write(console::tenthLine(tenths, state_.bytes) + "\n");
}

void ConsoleWindow::redraw() {
    write(kClearLine + console::progressLine(state_, frame_, columns()));
    lineDrawn_ = true;
    dirty_ = false;
}

void ConsoleWindow::finishLine() {
    // With no line drawn nothing is written, so ending a line twice leaves no blank one.
    if (lineDrawn_) write("\n");
    lineDrawn_ = false;
}

void ConsoleWindow::write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // One call may take only part of the text, so the rest is sent in further rounds. An
        // interrupted call is repeated; any other failure drops the remaining text without
        // stopping the update.
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

unsigned ConsoleWindow::columns() const {
    if (options_.columns != 0) return options_.columns;
    // Asked again for each redraw, so a resized terminal is followed.
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kFallbackColumns;
}

void ConsoleWindow::drawLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // The wait releases the mutex and ends early only for stopping. The setters do not wake
        // it, so many changes within one interval cost a single redraw.
        wake_.wait_for(lock, options_.interval, [this] { return stopping_; });
        if (stopping_) break;
        if (held_) continue;
        if (state_.indeterminate) {
            // Each tick moves the spinner, even when no setter was called.
            ++frame_;
            dirty_ = true;
        }
        if (dirty_) redraw();
    }
}
