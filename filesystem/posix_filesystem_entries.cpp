// The entry-relative primitives of posix_filesystem: each entry is named by the descriptor of
// the folder that holds it, so the tree algorithms never leave the tree they started in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <typeinfo>

#include "filesystem/posix_directory.h"
#include "filesystem/posix_filesystem.h"
#include "filesystem/posix_os_text.h"
#include "filesystem/posix_stat.h"

namespace kelmor::filesystem {

using detail::errno_code;

namespace {

// Where an entry is named from: a folder's descriptor (or AT_FDCWD) and the text relative to it.
struct entry_name {
    int folder = AT_FDCWD;
    std::string text;
};

enum class naming { by_descriptor, by_path, refused };

// How p is named. By path when the object is a derived class or the parent is not one of
// this library's open folders; refused (ec set) when p cannot name an entry of the parent.
naming name_entry(const posix_filesystem& fs, const base_directory* parent, const path& p, entry_name& name,
                  std::error_code& ec) {
    if (typeid(fs) != typeid(posix_filesystem)) return naming::by_path;
    if (parent == nullptr) {
        name.folder = AT_FDCWD;
        return detail::os_text(p, name.text, ec) ? naming::by_descriptor : naming::refused;
    }
    const auto* folder = dynamic_cast<const posix_directory*>(parent);
    if (folder == nullptr || folder->descriptor() < 0) return naming::by_path;
    // A plain name of the folder only: anything else would name another place than p.
    const bool plain = !p.components.empty() && p.components.back() != "." && p.components.back() != ".." &&
                       p.components.back().find_first_of(std::string("/\0", 2)) == std::string::npos;
    if (!plain) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return naming::refused;
    }
    name.folder = folder->descriptor();
    name.text = p.components.back();
    return naming::by_descriptor;
}

}  // namespace

file_status posix_filesystem::entry_status(const base_directory* parent, const path& p, std::error_code& ec) const {
    entry_name name;
    switch (name_entry(*this, parent, p, name, ec)) {
        case naming::by_path:
            return base_filesystem::entry_status(parent, p, ec);
        case naming::refused:
            return {};
        case naming::by_descriptor:
            break;
    }
    struct stat st {};
    const int result = ::fstatat(name.folder, name.text.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    return detail::status_from(result, st, ec);
}

std::unique_ptr<base_directory> posix_filesystem::open_entry_directory(const base_directory* parent, const path& p,
                                                                       std::error_code& ec) const {
    entry_name name;
    switch (name_entry(*this, parent, p, name, ec)) {
        case naming::by_path:
            return base_filesystem::open_entry_directory(parent, p, ec);
        case naming::refused:
            return std::make_unique<posix_directory>(nullptr);
        case naming::by_descriptor:
            break;
    }
    const int folder = ::openat(name.folder, name.text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        ec = errno_code();
        return std::make_unique<posix_directory>(nullptr);
    }
    DIR* stream = ::fdopendir(folder);
    if (stream == nullptr) {
        ec = errno_code();
        ::close(folder);
        return std::make_unique<posix_directory>(nullptr);
    }
    ec.clear();
    return std::make_unique<posix_directory>(stream);
}

bool posix_filesystem::remove_entry(const base_directory* parent, const path& p, bool folder,
                                    std::error_code& ec) const {
    entry_name name;
    switch (name_entry(*this, parent, p, name, ec)) {
        case naming::by_path:
            return base_filesystem::remove_entry(parent, p, folder, ec);
        case naming::refused:
            return false;
        case naming::by_descriptor:
            break;
    }
    if (::unlinkat(name.folder, name.text.c_str(), folder ? AT_REMOVEDIR : 0) != 0) {
        ec = errno_code();
        return false;
    }
    ec.clear();
    return true;
}

int posix_filesystem::descriptor_of(const base_directory& folder) {
    const auto* opened = dynamic_cast<const posix_directory*>(&folder);
    return opened == nullptr ? -1 : opened->descriptor();
}

}  // namespace kelmor::filesystem
