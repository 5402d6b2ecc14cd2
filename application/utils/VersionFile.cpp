/*
 * Reads and removes a component's version file, turning failures into log lines and breadcrumbs
 * instead of returning them. A caller of the read sees a failure only as an unchanged string, so
 * the value it passes in serves as the fallback.
 */
#include "application/utils/VersionFile.h"

#include <system_error>

#include "common/src/utils/SentryBuilders.h"
#include "filesystem/posix_filesystem.h"
#include "logging/Log.h"

void readComponentVersionFile(const kelmor::filesystem::path& file, std::string& version) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    auto handle = fs.open_file(file, "rb", ec);
    if (ec || handle.empty()) {
        SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info) << "Error opening: " << file
                                        << ", Error message: " << ec.message();
        return;
    }
    // Reading into a local keeps a partly filled buffer from reaching the caller when the read
    // fails midway.
    std::string text;
    if (!fs.read_file(handle, text, kVersionFileLimit, ec)) {
        SENTRY_BREADCRUMB(Info, update) << KELMOR_LOG(Info) << "Error reading component version from: " << file
                                        << ", Error message: " << ec.message();
        std::error_code ignored;
        fs.close_file(handle, ignored);
        return;
    }
    // A failed close is ignored, since the text has already been read by then.
    std::error_code ignored;
    fs.close_file(handle, ignored);
    version = text;
}

void invalidateVersionFile(const kelmor::filesystem::path& folder, const char* name) {
    kelmor::filesystem::posix_filesystem fs;
    std::error_code ec;
    const auto absolute = fs.absolute_path(folder, ec);
    if (ec) {
        SENTRY_BREADCRUMB(Error, update) << KELMOR_LOG(Error) << "Couldn't find absolute path to " << name
                                         << " component: " << ec.message();
        return;
    }
    fs.remove(absolute / ".version", ec);
    // Only ec is tested, so an absent file passes silently as long as remove sets no error for it.
    if (ec) {
        SENTRY_BREADCRUMB(Error, update) << KELMOR_LOG(Error) << "Couldn't remove " << name
                                         << " component .version: " << ec.message();
    }
}
