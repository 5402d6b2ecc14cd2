#include "application/io/File.h"

#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"

#include <sys/stat.h>

#include <system_error>

using kelmor::filesystem::file_type;

namespace {

// Through the same name, a link or a hard link: opening the destination for writing would
// truncate the only copy of the bytes before they are read.
bool isSameFile(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

File::File(const kelmor::filesystem::path& path) : path(path) {}

File::File(const File& dir, const kelmor::filesystem::path& relative) : path(dir.path / relative) {}

File::File(const File& other) : path(other.path) {}

bool File::exist() const {
    std::error_code ec;
    const bool found = fs.exists(path, ec);
    return found && !ec;
}

bool File::isFile() const {
    std::error_code ec;
    const auto status = fs.symlink_status(path, ec);
    return !ec && status.type == file_type::regular;
}

bool File::isDirectory() const {
    std::error_code ec;
    const auto status = fs.symlink_status(path, ec);
    return !ec && status.type == file_type::directory;
}

bool File::mkDir() const {
    if (isDirectory()) return true;
    std::error_code ec;
    return fs.mkdir(path, ec);
}

bool File::mkDirs() const {
    if (isDirectory()) return true;
    std::error_code ec;
    return fs.recursive_mkdir(path, ec);
}

bool File::remove() const {
    std::error_code ec;
    return fs.recursive_remove(path, ec);
}

bool File::openFile(std::ios_base::openmode mode) {
    if (isDirectory()) return false;
    stream.open(path.toUnixyPath(), mode);
    return true;
}

void File::write(const char* data, std::size_t length) {
    if (isDirectory()) return;
    stream.write(data, static_cast<std::streamsize>(length));
}

void File::flush() {
    if (isDirectory()) return;
    stream.flush();
}

void File::close() { stream.close(); }

bool File::copy(const kelmor::filesystem::path& destination) {
    // A folder opens for reading like a file but yields nothing: it must not pass for an empty
    // source and wipe the destination.
    std::error_code ec;
    if (fs.status(path, ec).type == file_type::directory) return false;
    if (isSameFile(path.toUnixyPath(), destination.toUnixyPath())) return false;

    // Only a file or a link of that name is replaced; a device or a folder there never is.
    ec.clear();
    const auto existing = fs.symlink_status(destination, ec);
    const bool replaceable = !kelmor::filesystem::is_present(existing.type) || existing.type == file_type::regular ||
                             existing.type == file_type::symlink;
    if (!ec && !replaceable) return false;
    // A file replaced by its new content stays as runnable as it was.
    const bool executable = !ec && existing.type == file_type::regular && existing.permissions == 1;

    // The careful copy goes through a temporary file and checks every read and write: a source
    // that fails to read, or a disk that fills up, leaves the destination as it was.
    ec.clear();
    return fs.copy_file(path, destination, executable, ec);
}

bool File::move(const kelmor::filesystem::path& destination) {
    std::error_code ec;
    if (fs.rename(path, destination, ec)) return true;
    if (ec == std::errc::cross_device_link) {
        SENTRY_BREADCRUMB(Error, update) << KELMOR_LOG(Error) << "Cannot move " << path.toUnixyPath() << " because it is on a different device than "
                          << destination.toUnixyPath();
    }
    return false;
}

kelmor::filesystem::path File::getAbsolutePath() const {
    std::error_code ec;
    auto absolute = fs.absolute_path(path, ec);
    if (ec) return path;
    return absolute;
}
