#pragma once
// Updates the bootstrap's own folder (on macOS the application bundle, the parent of the
// application folder) to the bootstrap release `entry`, through the component update driver.
//
// In order: prepares the window with the title "Updating launcher bootstrap..." (see
// WindowProgress.h), checks the target (BootstrapTarget.h: refused unless it is the bundle
// that holds the running executable; an Error breadcrumb names why), then runs the driver with
// the staging folder `Settings::tmpDir` / "VorpelStaging" and the window's callbacks and
// watchers, and tells the window that the update has ended. True exactly when the driver
// succeeded. No ".version" is written for the bootstrap.
// Calling thread only; blocks until the update has finished.
#include "application/Settings.h"
#include "application/Window.h"
#include "application/utils/LauncherConfiguration.h"
#include "common/src/net/NetQueue.h"

bool UpdateBootstrap(kelmor::net::NetQueue& queue, const UpdateEntry& entry, Window& window, Settings& settings);
