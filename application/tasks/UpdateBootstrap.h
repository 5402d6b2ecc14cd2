#pragma once
// Updates the bootstrap's own folder (on macOS the application bundle, the parent of the
// application folder) to the bootstrap release `entry`, through the component update driver.
//
// In order: prepares the window with the title "Updating launcher bootstrap..." (see
// WindowProgress.h), checks the target (BootstrapTarget.h: refused unless it is the bundle
// that holds the running executable; an Error breadcrumb names why), then runs the driver with
// the staging folder `Settings::tmpDir` / "VorpelStaging" and the window's callbacks and
// watchers, and tells the window that the update has ended. True exactly when the driver
// succeeded. The launcher's folders that lie inside the bundle (work, launcher, runtime,
// temporary, lock) are left alone, the bundle's executable and Info.plist are replaced last
// (BootstrapTarget.h, bootstrapUpdateOptions), and no ".version" is removed or written.
// Calling thread only; blocks until the update has finished.
#include "application/Settings.h"
#include "application/Window.h"
#include "application/utils/LauncherConfiguration.h"
#include "common/src/net/NetQueue.h"

bool UpdateBootstrap(kelmor::net::NetQueue& queue, const UpdateEntry& entry, Window& window, Settings& settings);
