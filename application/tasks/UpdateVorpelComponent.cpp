/*
 * Updates one component through the shared driver and then records the installed version in its
 * folder. The window is prepared before the run and told of its end straight after, whatever the
 * outcome. The version file is written last and only on success, so this code never records a
 * version whose update failed.
 */
#include "application/tasks/UpdateVorpelComponent.h"

#include "application/tasks/UpdateRecords.h"
#include "application/tasks/VorpelUpdate.h"
#include "application/tasks/WindowProgress.h"
#include "filesystem/posix_filesystem.h"

namespace {

// Replaces any earlier content, as "wb" truncates, and writes exactly the version's bytes with no
// newline. Every failure is logged with its stage and gives false.
bool writeVersionFile(const kelmor::filesystem::path& file, const std::string& version) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    kelmor::filesystem::file_handle handle = fs.open_file(file, "wb", ec);
    if (ec || handle.empty()) {
        UPDATE_CRUMB_ERROR << "Error opening: " << file.toUnixyPath() << ", Error message: " << ec.message();
        return false;
    }
    if (!fs.write_file(handle, version.data(), version.size(), ec) || ec) {
        UPDATE_CRUMB_ERROR << "Error writing component version to: " << file.toUnixyPath()
                           << ", Error message: " << ec.message();
        // A separate code, because the write error is already logged and the close result changes
        // nothing.
        std::error_code ignored;
        fs.close_file(handle, ignored);
        return false;
    }
    // Closing can be the first point where a failed write shows up, so its error counts as a
    // failure too.
    if (!fs.close_file(handle, ec) || ec) {
        UPDATE_CRUMB_ERROR << "Error closing: " << file.toUnixyPath() << ", Error message: " << ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool UpdateVorpelComponent(kelmor::net::NetQueue& queue, const UpdateEntry& entry, const std::string& name,
                           const kelmor::filesystem::path& target, const kelmor::filesystem::path& staging,
                           Window& window) {
    prepareWindow(window, "Updating " + name + "...");
    UPDATE_CRUMB_INFO << "Vorpel update in folder " << target.toUnixyPath() << " from source " << entry.url
                      << " to version " << entry.version << " will run now.";
    const bool updated = vorpelUpdate(queue, entry, target, staging, progressToWindow(window), statusToWindow(window),
                                      watchersFor(window));
    updateEnded(window);
    if (!updated) return false;

    const kelmor::filesystem::path versionFile = target / ".version";
    UPDATE_CRUMB_INFO << "Vorpel update succeeded, writing version file to: " << versionFile.toUnixyPath() << " !";
    // False here means the files were updated but the version was not recorded, so a caller cannot
    // read false as "nothing changed".
    return writeVersionFile(versionFile, entry.version);
}
