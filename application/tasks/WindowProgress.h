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
#include <functional>
#include <string>

#include "application/Window.h"

void prepareWindow(Window& window, const std::string& title);

std::function<void(double)> progressToWindow(Window& window);
std::function<void(const std::string&)> statusToWindow(Window& window);
