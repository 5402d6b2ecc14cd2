#pragma once
// How both update tasks drive the progress window.
//
// prepareWindow makes, in this order: show, setProgress(0.0), setTitle(title), setStatus("").
//
// The callbacks handed to the update driver hold only a reference to the window, which must
// outlive them:
//     progress(-1.0)  ->  setIndeterminate(true)                       (nothing else)
//     progress(42.5)  ->  setIndeterminate(false), setProgress(42.5)
//     status("x")     ->  setStatus("x")
// Any negative value counts as a phase without a percentage. They are called from whichever
// thread the driver calls them on; the window takes care of that.
//
// A window may have optional faces beyond `Window`; only those get more calls:
//  - TransferCounts (application/TransferCounts.h): `watchersFor` feeds it the download phase's
//    aggregate byte counts and clears them when that phase is over;
//  - TerminalLine (application/TerminalLine.h): `watchersFor` ends its line before the driver's
//    "OK", and `updateEnded` ends it once a task is done, before a message box can follow.
// A plain `Window` gets exactly the calls above.
#include <functional>
#include <string>

#include "application/Window.h"
#include "application/tasks/VorpelUpdate.h"

void prepareWindow(Window& window, const std::string& title);

std::function<void(double)> progressToWindow(Window& window);
std::function<void(const std::string&)> statusToWindow(Window& window);

// The driver's watchers for the window's optional faces; all empty for a plain window.
update_watchers watchersFor(Window& window);

// The task that drove the window has ended (successfully or not).
void updateEnded(Window& window);
