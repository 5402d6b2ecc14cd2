#pragma once
// The progress window of the updater mode. The host of that mode supplies the implementation
// (the updater executable gives a console one); the flow only ever calls these five operations
// and uses no answer from them.
//
// What an implementation may rely on:
// - the window stays owned by the host and outlives the flow's call;
// - `setProgress` receives a percentage of the whole running update, from 0 to 100; a phase
//   without a percentage arrives as `setIndeterminate(true)` instead, and the next percentage
//   is preceded by `setIndeterminate(false)`;
// - each update task prepares the window in this order: show, setProgress(0.0),
//   setTitle(heading), setStatus("");
// - calls come from two threads: progress from the network queue's worker during downloads,
//   everything else from the flow's calling thread. An implementation must accept both.
#include <string>

class Window {
public:
    virtual ~Window() = default;

    virtual void setProgress(double percent) = 0;
    virtual void setTitle(std::string title) = 0;
    virtual void setStatus(std::string status) = 0;
    virtual void show() = 0;
    virtual void setIndeterminate(bool indeterminate) = 0;
};
