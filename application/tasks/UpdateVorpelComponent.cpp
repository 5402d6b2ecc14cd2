#include "application/tasks/UpdateVorpelComponent.h"

#include "application/tasks/PlacedFile.h"
#include "application/tasks/UpdateRecords.h"
#include "application/tasks/VorpelUpdate.h"
#include "application/tasks/WindowProgress.h"
#include "filesystem/posix_filesystem.h"

namespace {

// The new version goes into a file of its own beside ".version", which then replaces it in one
// rename: whatever stands at ".version" (a link the release made, say) is replaced, never
// written through, and a reader sees the old text or the new one.
bool writeVersionFile(const kelmor::filesystem::path& file, const std::string& version) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    kelmor::filesystem::path written;
    kelmor::filesystem::file_handle handle = createBeside(fs, file, written, ec);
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
    return writeVersionFile(versionFile, entry.version);
}
