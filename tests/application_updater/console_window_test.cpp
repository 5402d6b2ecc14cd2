// The console progress window as a person sees it: through a pipe (plain lines) and on a
// pseudo-terminal (one line redrawn in place).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "application/updater/ConsoleWindow.h"

namespace {

using namespace std::chrono_literals;

// Everything readable on `fd` until it stays quiet for a moment.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // A timeout returns 0 and ends the loop, so a call lasts at least 200 ms when the other
        // end stays open but silent.
        if (::poll(&p, 1, 200) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Covers the end of the stream as well as a failed read, such as one on a non-blocking
        // descriptor with nothing to give.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // A last piece without a newline is kept, so an unfinished line shows up in a comparison. Text
    // that ends in a newline gives no empty last line.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "status <n>" or "<n>0%", as the threads below write them.
bool isWholeLine(const std::string& line) {
    if (line.rfind("status ", 0) == 0) return allDigits(line.substr(7));
    // For "40%" the percent sign is dropped and "40" must be digits. The minimum of three
    // characters turns down "0%", since the tenth at zero has no line of its own.
    return line.size() >= 3 && line.substr(line.size() - 2) == "0%" && allDigits(line.substr(0, line.size() - 1));
}

// The calls an update task makes, in its order, for one short update.
void runOneUpdate(Window& window) {
    window.show();
    window.setProgress(0.0);
    window.setTitle("Updating Orvalinth launcher...");
    window.setStatus("");
    window.setStatus("Downloading manifest...");
    window.setProgress(2.5);
    window.setProgress(5.0);
    window.setStatus("Inspecting current version and preparing for update...");
    window.setIndeterminate(true);
    window.setStatus("Downloading update files...");
    window.setIndeterminate(false);
    // Through a pipe, 12.0 gives "10%", 19.9 gives nothing new, and 47.0 gives "40%" without the
    // tenths it jumped over.
    window.setProgress(12.0);
    window.setProgress(19.9);
    window.setProgress(47.0);
    window.setProgress(85.0);
    window.setStatus("Updating...");
    window.setIndeterminate(false);
    window.setProgress(92.5);
    // endLine() belongs to TerminalLine, not to Window. The cast to a reference throws
    // std::bad_cast if the window passed in does not implement both.
    dynamic_cast<TerminalLine&>(window).endLine();  // where the driver writes its "OK"
    window.setStatus("Cleaning up...");
    window.setIndeterminate(true);
    dynamic_cast<TerminalLine&>(window).endLine();  // where the task ends
}

// The window writes into fds[1] and the test reads what came out of fds[0]. A pipe is not a
// terminal, so the window falls back to plain lines without redraws.
class ThroughAPipe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds), 0);
        // Only the reading end is non-blocking. The window's writes still wait when the pipe is
        // full.
        ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    }
    void TearDown() override {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

TEST_F(ThroughAPipe, WritesPlainLinesForTitleStatusChangesAndEveryTenth) {
    {
        // The inner scope destroys the window before the pipe is read, so whatever it writes on
        // closing is part of the comparison.
        ConsoleWindow window(fds[1]);
        runOneUpdate(window);
    }
    EXPECT_EQ(splitLines(drain(fds[0])),
              (std::vector<std::string>{"Updating Orvalinth launcher...", "Downloading manifest...",
                                        "Inspecting current version and preparing for update...",
                                        "Downloading update files...", "10%", "40%", "80%", "Updating...", "90%",
                                        "Cleaning up..."}));
}

TEST_F(ThroughAPipe, WritesNothingBeforeShowAndCountsTenthsAgainForTheNextTask) {
    {
        ConsoleWindow window(fds[1]);
        window.setTitle("early");
        window.setStatus("early status");
        window.setProgress(50.0);
        EXPECT_EQ(drain(fds[0]), "");
        window.show();
        window.setTitle("early");  // a title given before the window showed is written once
        EXPECT_EQ(drain(fds[0]), "early\n");

        runOneUpdate(window);
        drain(fds[0]);
        // Showing the window again begins a new task. The first one had reached 90%, yet 30% must
        // be written again below.
        window.show();
        window.setProgress(0.0);
        window.setTitle("Updating Java runtime...");
        window.setStatus("");
        window.setStatus("Downloading manifest...");
        window.setStatus("Downloading manifest...");  // the same status twice is one line
        window.setProgress(30.0);
        // New byte counts write no line by themselves. They appear with the next tenth, here the
        // one for 55.0.
        window.setTransferred(1024, 4096);
        window.setProgress(55.0);
    }
    EXPECT_EQ(splitLines(drain(fds[0])), (std::vector<std::string>{"Updating Java runtime...",
                                                                   "Downloading manifest...", "30%",
                                                                   "50%  1.0 KiB / 4.0 KiB"}));
}

TEST_F(ThroughAPipe, CallsFromTwoThreadsNeverSplitALine) {
    {
        ConsoleWindow window(fds[1]);
        window.show();
        std::atomic<bool> go{false};
        // The worker spins until `go` is set, so that its calls overlap with the loop below
        // instead of finishing during thread start.
        std::thread worker([&] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < 200; ++round)
                for (int p = 0; p <= 100; p += 5) window.setProgress(p);
        });
        go = true;
        for (int round = 0; round < 400; ++round) {
            // Showing the window over and over restarts the count of tenths, which keeps percent
            // lines coming in between the status lines.
            window.show();
            window.setStatus("status " + std::to_string(round));
        }
        // Nothing reads the pipe until both threads are done, so all their output has to fit in
        // its buffer. Raising the round counts far enough would leave a write waiting forever.
        worker.join();
        // The pipe must not fill while both threads write.
        std::string text = drain(fds[0]);
        // Two lines run together, such as "status 1240%", fail here because the percent sign is
        // not a digit.
        for (const std::string& line : splitLines(text)) EXPECT_TRUE(isWholeLine(line)) << line;
    }
}

// The window writes to the slave side, as a program in a terminal does, and a reader thread
// collects from the master side what the terminal would receive. A test lets its window go out of
// scope first and then calls finish() for the whole text.
class OnATerminal : public ::testing::Test {
protected:
    void SetUp() override {
        // The size is set when the terminal is opened, so the first line drawn is already cut for
        // 100 columns.
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 24;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios modes{};
        ASSERT_EQ(::tcgetattr(slave, &modes), 0);
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // see the bytes as written, no "\r\n" for "\n"
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);
        ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
        reader = std::thread([this] {
            // Read while the window writes, so a full terminal buffer can never block it.
            while (!stop) output += drain(master);
            // Bytes can arrive between the last pass of the loop and the moment `stop` is seen, so
            // one more read follows.
            output += drain(master);
        });
    }
    void TearDown() override {
        // A failed ASSERT can leave a test before it calls finish(). Destroying a thread that is
        // still joinable would end the whole test program.
        if (reader.joinable()) finish();
        ::close(master);
        ::close(slave);
    }
    std::string finish() {
        // The reader appends to `output` without a lock, so the text may be looked at only after
        // the join. The join also means this can be called once per test.
        stop = true;
        reader.join();
        return output;
    }
    // The texts drawn on the progress line, one per redraw, in order.
    static std::vector<std::string> redraws(const std::string& text) {
        std::vector<std::string> drawn;
        static const std::string clear = "\r\033[K";
        // Each redraw starts with a carriage return and the code that erases to the end of the
        // line. "\r\033[Kabc\r\033[Kdef\n" thus gives "abc" and "def".
        for (std::size_t at = text.find(clear); at != std::string::npos; at = text.find(clear, at + 1)) {
            const std::size_t start = at + clear.size();
            const std::size_t end = text.find_first_of("\r\n", start);
            drawn.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        }
        return drawn;
    }

    int master = -1;
    int slave = -1;
    std::atomic<bool> stop{false};
    std::string output;
    std::thread reader;
};

TEST_F(OnATerminal, RedrawsOneLineUnderTheTitleAndEndsItOnce) {
    {
        ConsoleWindow window(slave);
        window.show();
        window.setProgress(0.0);
        window.setTitle("Updating Orvalinth launcher...");
        window.setStatus("");
        window.setStatus("Downloading update files...");
        window.setTransferred(1258291, 3565158);
        window.setProgress(37.5);
        // Redraws come at most every tenth of a second. Without this pause the calls below would
        // replace the 37.5 percent state before it was ever drawn.
        std::this_thread::sleep_for(300ms);
        window.setStatus("Updating...");
        window.clearTransferred();
        window.setProgress(91.0);
    }
    const std::string text = finish();
    ASSERT_EQ(text.rfind("Updating Orvalinth launcher...\n", 0), 0u) << text;
    ASSERT_EQ(text.back(), '\n');
    // One newline belongs to the title and the other ends the progress line when the window
    // closes.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    const std::vector<std::string> drawn = redraws(text);
    ASSERT_FALSE(drawn.empty());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(),
                        "[#########...............]  37.5%  Downloading update files...  1.2 MiB / 3.4 MiB"),
              drawn.end())
        << text;
    // The closing redraw shows the latest state. Filled cells are rounded down: 24 * 0.91 is
    // 21.84, which gives 21.
    EXPECT_EQ(drawn.back(), "[#####################...]  91.0%  Updating...");
}

TEST_F(OnATerminal, AnEndedLineLetsOtherTextStartItsOwnAndIsNotRedrawnUntilAChange) {
    {
        ConsoleWindow window(slave, ConsoleWindow::Options{true, 20ms, 0});
        window.show();
        window.setStatus("Updating...");
        window.setProgress(92.5);
        std::this_thread::sleep_for(100ms);
        window.setIndeterminate(true);  // a turning spinner would redraw at every tick
        window.endLine();
        // Writes past the window straight to the terminal, as other output of the program would.
        // It starts a line of its own only because endLine() has just finished the drawn one.
        ASSERT_EQ(::write(slave, "OK\n", 3), 3);
        std::this_thread::sleep_for(100ms);
        window.endLine();  // nothing drawn since: nothing to end
        window.setStatus("Cleaning up...");
        std::this_thread::sleep_for(100ms);
    }
    const std::string text = finish();
    const std::size_t ok = text.find("OK\n");
    ASSERT_NE(ok, std::string::npos) << text;
    const std::string before = text.substr(0, ok);
    // "Updating...\n" is 12 characters long. The check keeps the subtraction below from wrapping
    // around on a shorter text.
    ASSERT_GE(before.size(), 12u) << text;
    EXPECT_EQ(before.substr(before.size() - 12), "Updating...\n") << text;
    // After "OK" the line comes back with the next change only, and is ended once at the end.
    const std::string after = text.substr(ok + 3);
    // A redraw must be the first thing after "OK". A newline here would mean that the second
    // endLine() ended a line that was not there.
    ASSERT_EQ(after.rfind("\r\033[K", 0), 0u) << after;
    EXPECT_EQ(after.find("Updating..."), std::string::npos) << after;
    EXPECT_NE(after.find("Cleaning up..."), std::string::npos) << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
    EXPECT_EQ(after.back(), '\n');
}

TEST_F(OnATerminal, LinesFitTheTerminalWidthAsItChanges) {
    {
        ConsoleWindow window(slave, ConsoleWindow::Options{true, 20ms, 0});
        window.show();
        window.setStatus("Inspecting current version and preparing for update...");
        window.setProgress(10.0);
        std::this_thread::sleep_for(100ms);
        winsize narrow{};
        narrow.ws_col = 40;
        narrow.ws_row = 24;
        // Resizing through the master side changes the width seen on the slave side. The progress
        // change that follows brings the redraw that has to use it.
        ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &narrow), 0);
        window.setProgress(20.0);
        std::this_thread::sleep_for(100ms);
    }
    const std::vector<std::string> drawn = redraws(finish());
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn.front(), "[##......................]  10.0%  Inspecting current version and preparing for update...");
    // With 40 columns 39 may be used. The bar takes 26, the percentage with its spaces 7 and the
    // gap before the status 2, which leaves 4 for "Insp".
    EXPECT_EQ(drawn.back(), "[####....................]  20.0%  Insp");
}

TEST_F(OnATerminal, RedrawsAtMostTenTimesASecondWhateverTheCallRate) {
    const auto started = std::chrono::steady_clock::now();
    {
        ConsoleWindow window(slave);
        window.show();
        std::thread worker([&] {
            // The value runs from 0.0 to 99.9 and starts over, so nearly every call changes the
            // state and asks for a redraw.
            for (int i = 0; i < 200000; ++i) window.setProgress((i % 1000) / 10.0);
        });
        for (int i = 0; i < 20000; ++i) window.setStatus(i % 2 ? "Downloading update files..." : "Updating...");
        worker.join();
    }
    // Taken after the window is gone but before finish(), whose wait for silence would lengthen
    // the time and loosen the limit below.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::size_t drawn = redraws(finish()).size();
    EXPECT_GE(drawn, 1u);  // the last state is drawn at the end at least
    // One redraw per tenth of a second, the closing one and one of slack for a tick at the edge.
    EXPECT_LE(drawn, static_cast<std::size_t>(seconds * 10) + 2) << seconds << " s";
}

TEST_F(OnATerminal, SpinnerTurnsWhileNoPercentageArrives) {
    {
        ConsoleWindow window(slave, ConsoleWindow::Options{true, 20ms, 0});
        window.show();
        window.setStatus("Inspecting current version and preparing for update...");
        window.setIndeterminate(true);
        std::this_thread::sleep_for(300ms);
    }
    // The spinner glyph is the first character of an indeterminate line, so the set collects the
    // different frames that were drawn.
    std::set<char> frames;
    for (const std::string& line : redraws(finish()))
        if (!line.empty()) frames.insert(line.front());
    // At 20 ms a tick, 300 ms is time for several turns. Asking for three of the four glyphs
    // tolerates some late ticks.
    EXPECT_GE(frames.size(), 3u);
    for (char frame : frames) EXPECT_NE(std::string("|/-\\").find(frame), std::string::npos) << frame;
}

TEST_F(OnATerminal, NothingIsDrawnUntilShown) {
    {
        ConsoleWindow window(slave, ConsoleWindow::Options{true, 10ms, 0});
        window.setTitle("Updating...");
        window.setProgress(40.0);
        // Long enough for several 10 ms ticks, none of which may draw.
        std::this_thread::sleep_for(100ms);
    }
    // Closing a window that was never shown must not add a last redraw or a newline either.
    EXPECT_EQ(finish(), "");
}

}  // namespace
