/*
 * Makes the parents through the file system object but the last folder with the C call, so that
 * the folder has its restricted mode from the moment it exists.
 */
#include "application/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "filesystem/file_status.h"

bool makePrivateFolder(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& folder,
                       std::error_code& ec) {
    const auto parent = folder.parent_path();
    if (!parent.empty() && !fs.recursive_mkdir(parent, ec)) return false;
    const std::string text = folder.toUnixyPath();
    // The C call would stop at a NUL byte and make another folder than the one named.
    if (text.find('\0') != std::string::npos) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    if (::mkdir(text.c_str(), 0700) == 0) {
        ec.clear();
        return true;
    }
    // Saved at once, because the status query below may overwrite errno. If the name is taken by
    // something other than a directory, the caller gets EEXIST.
    const int error = errno;
    if (error == EEXIST && fs.status(folder, ec).type == kelmor::filesystem::file_type::directory) return true;
    ec = std::error_code(error, std::generic_category());
    return false;
}
