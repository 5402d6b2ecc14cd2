#include "application/tasks/UpdateVorpelComponent.h"

#include <optional>

#include "application/tasks/ComponentLock.h"
#include "application/tasks/UpdateRecords.h"
#include "application/tasks/VorpelUpdate.h"
#include "application/tasks/WindowProgress.h"
#include "filesystem/posix_filesystem.h"
#include "filesystem/temporary_name.h"

namespace {

// The new version goes into a file of its own beside ".version", which then replaces it in one
// rename: whatever stands at ".version" (a link the release made, say) is replaced, never
// written through, and a reader sees the old text or the new one.
bool writeVersionFile(const kelmor::filesystem::path& file, const std::string& version) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    kelmor::filesystem::path written;
    kelmor::filesystem::file_handle handle =
        kelmor::filesystem::create_beside(fs, file, kelmor::filesystem::random_temporary_suffix(), written, ec);
    if (ec || handle.empty()) {
        UPDATE_CRUMB_ERROR << "Error opening: " << file.toUnixyPath() << ", Error message: " << ec.message();
        return false;
    }
    std::error_code ignored;
    if (!fs.write_file(handle, version.data(), version.size(), ec) || ec) {
        UPDATE_CRUMB_ERROR << "Error writing component version to: " << file.toUnixyPath()
                           << ", Error message: " << ec.message();
        fs.close_file(handle, ignored);
        fs.remove_impl(written, ignored);
        return false;
    }
    if (!fs.close_file(handle, ec) || ec || !fs.rename(written, file, ec) || ec) {
        UPDATE_CRUMB_ERROR << "Error closing: " << file.toUnixyPath() << ", Error message: " << ec.message();
        fs.remove_impl(written, ignored);
        return false;
    }
    return true;
}

// The folder is made first, since the lock is taken on the folder itself. Another updater of
// the same folder is waited for; the update that follows inspects the folder afresh, so it finds
// what the other one left.
std::optional<component_lock> lockComponent(const kelmor::filesystem::path& target) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    if (!fs.recursive_mkdir(target, ec)) {
        UPDATE_CRUMB_ERROR << target << " could not be created as a directory. Error: " << ec.message();
        return std::nullopt;
    }
    const auto announceWait = [&target] {
        UPDATE_CRUMB_INFO << "Another update of " << target << " is running; waiting for it to finish.";
    };
    std::optional<component_lock> lock = component_lock::acquire(target, announceWait, ec);
    if (!lock) UPDATE_CRUMB_ERROR << "Could not lock " << target << ". Error: " << ec.message();
    return lock;
}

}  // namespace

bool UpdateVorpelComponent(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const std::string& name,
                           const kelmor::filesystem::path& target, const kelmor::filesystem::path& staging,
                           Window& window) {
    prepareWindow(window, "Updating " + name + "...");
    UPDATE_CRUMB_INFO << "Vorpel update in folder " << target.toUnixyPath() << " from source " << entry.url
                      << " to version " << entry.version << " will run now.";
    // Held until the version file is written: another updater must find the folder and its
    // version in agreement.
    const std::optional<component_lock> lock = lockComponent(target);
    if (!lock) {
        updateEnded(window);
        return false;
    }
    const bool updated = vorpelUpdate(queue, entry, target, staging, progressToWindow(window), statusToWindow(window),
                                      watchersFor(window));
    updateEnded(window);
    if (!updated) return false;

    const kelmor::filesystem::path versionFile = target / ".version";
    UPDATE_CRUMB_INFO << "Vorpel update succeeded, writing version file to: " << versionFile.toUnixyPath() << " !";
    return writeVersionFile(versionFile, entry.version);
}
