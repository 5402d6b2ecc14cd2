// Reading one preference file: the file steps here, the interpretation in UpdatePreferences.
#include <cstdint>
#include <exception>
#include <string>
#include <system_error>

#include "application/utils/LauncherConfiguration.h"
#include "application/utils/UpdatePreferences.h"
#include "common/src/utils/SentryBuilders.h"
#include "filesystem/file_status.h"
#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"

namespace {

// The buffer for a file larger than memory cannot be made; that is a failed read, not a crash.
bool readAll(const kelmor::filesystem::posix_filesystem& fs, kelmor::filesystem::file_handle& handle,
             std::uint64_t size, std::string& text, std::error_code& ec) {
    try {
        return fs.read_file(handle, text, static_cast<unsigned long>(size), ec);
    } catch (const std::exception&) {
        text.clear();
        ec = std::make_error_code(std::errc::not_enough_memory);
        return false;
    }
}

// The whole file, or false after recording why. A missing profiles file is the normal case
// for a launcher that keeps only the settings file, so its size and open failures stay quiet.
bool readWholeFile(const kelmor::filesystem::path& file, bool isProfiles, std::string& text) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    auto size = fs.file_size(file, ec);
    // Only a regular file has a size; reading "that many" bytes of a folder, a pipe or a
    // device would never end or exhaust memory, so the size step fails for them.
    if (!ec && size == kelmor::filesystem::unknown_file_size) {
        const bool folder = fs.status(file, ec).type == kelmor::filesystem::file_type::directory;
        ec = std::make_error_code(folder ? std::errc::is_a_directory : std::errc::invalid_argument);
    }
    if (ec) {
        if (!isProfiles)
            SENTRY_BREADCRUMB(Warning, update)
                << KELMOR_LOG(Error) << "Failed to determine configuration file size: " << ec.message();
        return false;
    }
    auto handle = fs.open_file(file, "rb", ec);
    if (ec || handle.empty()) {
        if (!isProfiles)
            SENTRY_BREADCRUMB(Warning, update)
                << KELMOR_LOG(Error) << "Failed to open configuration file: " << ec.message();
        return false;
    }
    if (!readAll(fs, handle, size, text, ec)) {
        SENTRY_BREADCRUMB(Warning, update)
            << KELMOR_LOG(Error) << "Failed to read configuration file: " << ec.message();
        std::error_code ignored;
        fs.close_file(handle, ignored);
        return false;
    }
    if (!fs.close_file(handle, ec)) {
        SENTRY_BREADCRUMB(Warning, update)
            << KELMOR_LOG(Error) << "Failed to close configuration file: " << ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool LauncherConfiguration::readUpdatePreferences(const kelmor::filesystem::path& file, bool isProfiles,
                                                  vorpel::SelectionStrategy& strategy, unsigned int& clientId,
                                                  std::string& channel) {
    std::string text;
    if (!readWholeFile(file, isProfiles, text)) return false;
    // The files hold the user's identity token: sealed, never in the clear.
    const std::string name = file.components.empty() ? file.root : file.components.back();
    KELMOR_LOG(Info).hide() << name << " contents:\n" << text;
    UpdateNotes notes;
    const bool read = applyPreferenceText(text, isProfiles, strategy, clientId, channel, notes);
    emit(notes);
    return read;
}
