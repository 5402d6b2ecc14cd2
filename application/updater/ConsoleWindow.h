#pragma once
// The updater executable's progress window: text on a file descriptor (standard output).
//
// On a terminal it keeps one line redrawn in place, the bar, percentage, status and byte counts
// of console::progressLine, with a spinner that turns while the phase has no percentage. A
// title goes on a line of its own above it. Redraws happen on a drawing thread at most once
// per `interval` (ten a second by default), and only when something changed or the spinner
// turns, so a flood of progress reports costs no output.
//
// Anywhere else (a pipe, a file) it writes plain lines instead, each once: the title, every new
// non-empty status, and "10%" ... "100%" as each tenth of the way is reached (counted again
// from zero at each `show`, where every update task begins).
//
// Nothing is written before the first `show`. Every operation may be called from any thread;
// one mutex guards the state and the output, so lines never interleave. `endLine` (before other
// text reaches the terminal, or once an update has ended) draws the last state and ends the
// line; nothing is redrawn then until something shown changes, so the other text keeps its own
// lines. Through a pipe it writes nothing. Destruction draws the last state, ends the line and
// stops the drawing thread. Write failures are ignored: a progress display must never stop an
// update.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "application/TerminalLine.h"
#include "application/TransferCounts.h"
#include "application/Window.h"
#include "application/updater/ConsoleLine.h"

class ConsoleWindow final : public Window, public TransferCounts, public TerminalLine {
public:
    struct Options {
        bool terminal = false;                           // redraw in place, or plain lines
        std::chrono::milliseconds interval{100};         // shortest time between two redraws
        unsigned columns = 0;                            // 0: ask the terminal at each redraw
    };

    // A terminal display when `fd` is a terminal, plain lines otherwise.
    explicit ConsoleWindow(int fd);
    ConsoleWindow(int fd, Options options);
    ~ConsoleWindow() override;
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    void setProgress(double percent) override;
    void setTitle(std::string title) override;
    void setStatus(std::string status) override;
    void show() override;
    void setIndeterminate(bool indeterminate) override;

    void setTransferred(std::uint64_t received, std::uint64_t total) override;
    void clearTransferred() override;

    void endLine() override;

private:
    void changed();                  // mutex held
    void printTitle();               // mutex held; once per new title, only once shown
    void printPlainTenths();         // mutex held
    void redraw();                   // mutex held
    void finishLine();               // mutex held
    void write(const std::string& text);
    unsigned columns() const;
    void drawLoop();

    const int fd_;
    const Options options_;

    std::mutex mutex_;
    std::condition_variable wake_;
    console::LineState state_;
    std::string title_;
    std::string printedTitle_;
    bool shown_ = false;
    bool dirty_ = false;
    bool lineDrawn_ = false;   // the cursor stands at the end of a drawn progress line
    bool held_ = false;        // the line was ended; no redraw until the next change
    bool stopping_ = false;
    unsigned frame_ = 0;
    unsigned tenthsPrinted_ = 0;
    std::string lastPlainStatus_;
    std::thread drawer_;
};
