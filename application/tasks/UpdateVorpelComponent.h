#pragma once
// Updates one component folder to the release `entry` and then records its version.
//
// In order: prepares the window with the title "Updating " + name + "..." (WindowProgress.h),
// creates `target` when missing and locks it (ComponentLock.h), waiting while another updater
// holds it, so that updaters of one folder run one after the other whatever their temporary
// folders; runs the component update driver on `target` with `staging` and the window's
// callbacks and watchers, tells the window that the update has ended and, only once it has succeeded (every
// operation applied), writes `target`/".version" holding exactly `UpdateEntry::version`, with
// no line end, replacing what it held, and only then lets the lock go. A failed update
// writes no version file (the driver has already removed the old one before changing anything,
// so the next run decides again). True when both the update and the version file succeeded;
// a version file that cannot be written gives false with an Error breadcrumb, the component
// itself staying updated. Calling thread only; blocks until the update has finished.
#include <string>

#include "application/Window.h"
#include "application/utils/LauncherConfiguration.h"
#include "common/src/net/NetQueue.h"
#include "filesystem/path.h"

bool UpdateVorpelComponent(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const std::string& name,
                           const kelmor::filesystem::path& target, const kelmor::filesystem::path& staging,
                           Window& window);
