// Removing entries and trees, creating folders with their parents.
#include "filesystem/base_filesystem.h"

namespace kelmor::filesystem {

namespace {

// Keeps the first error of a multi-step operation.
void note_first_error(std::error_code& first, const std::error_code& ec) {
    if (!first && ec) first = ec;
}

// Whether p names an entry inside a folder. Without a last name it is the current folder or
// a root; ending in ".." (or ".") it is a folder above the one named: removing it "recursively"
// would empty that folder before its own removal failed.
bool names_an_entry(const path& p) {
    return !p.components.empty() && p.components.back() != ".." && p.components.back() != ".";
}

bool remove_tree(const base_filesystem& fs, const base_directory* parent, const path& p, std::error_code& ec);

// Removes everything in the open folder `dir` (whose path is p). A failed child must not end
// the walk: its siblings are still tried, and the first error is the one kept. Each step
// therefore gets its own error code. False at once when the folder cannot be listed to its end.
bool empty_folder(const base_filesystem& fs, base_directory& dir, const path& p, std::error_code& first_error,
                  bool& all_removed) {
    std::string name;
    while (!dir.finished()) {
        name.clear();
        std::error_code read_ec;
        const bool got = dir.advance(read_ec, name);
        if (read_ec) {
            note_first_error(first_error, read_ec);
            return false;
        }
        if (!got) continue;
        std::error_code child_ec;
        if (!remove_tree(fs, &dir, p / name, child_ec)) {
            note_first_error(first_error, child_ec);
            all_removed = false;
        }
    }
    return true;
}

// Removes entry p of the open folder `parent` (null: p named by its path) with its content.
// Every entry below p is reached through the folder that holds it, never by its path again:
// a folder swapped for a link meanwhile cannot lead the removal out of the tree.
bool remove_tree(const base_filesystem& fs, const base_directory* parent, const path& p, std::error_code& ec) {
    const file_status st = fs.entry_status(parent, p, ec);
    if (ec) return false;
    if (!is_present(st.type)) {
        ec.clear();
        return true;
    }
    if (st.type != file_type::directory) return fs.remove_entry(parent, p, false, ec);

    auto dir = fs.open_entry_directory(parent, p, ec);
    if (ec) return false;
    if (!dir) {
        // An implementation that hands back nothing without saying why cannot be walked.
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    std::error_code first_error;
    bool all_removed = true;
    if (!empty_folder(fs, *dir, p, first_error, all_removed)) {
        // A folder that cannot be listed to its end cannot be emptied either: it stays.
        ec = first_error;
        return false;
    }
    dir.reset();  // close before removing the folder itself

    std::error_code rmdir_ec;
    if (!fs.remove_entry(parent, p, true, rmdir_ec)) {
        note_first_error(first_error, rmdir_ec);
        all_removed = false;
    }
    ec = first_error;
    return all_removed;
}

}  // namespace

bool base_filesystem::remove(const path& p, std::error_code& ec) const {
    const file_status st = symlink_status(p, ec);
    if (ec) return false;
    if (is_present(st.type)) return remove_impl(p, ec);
    ec.clear();
    return true;
}

bool base_filesystem::recursive_remove(const path& p, std::error_code& ec) const {
    return recursive_remove(nullptr, p, ec);
}

bool base_filesystem::recursive_remove(const base_directory* parent, const path& p, std::error_code& ec) const {
    if (!names_an_entry(p)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    return remove_tree(*this, parent, p, ec);
}

bool base_filesystem::recursive_mkdir(const path& p, std::error_code& ec) const {
    path target;
    if (p.rooted()) {
        target = p.lexically_normal();
    } else {
        const path cwd = getcwd(ec);
        if (ec) return false;
        target = (cwd / p).lexically_normal();
    }

    // Walk up to the outermost folder that is missing, then create inwards, one mkdir each.
    std::size_t missing = 0;  // how many trailing names of target do not exist yet
    for (;;) {
        const path q(target.components.begin(), target.components.end() - static_cast<std::ptrdiff_t>(missing),
                     target.root);
        const file_status st = status(q, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return false;
        if (st.type == file_type::directory) {
            ec.clear();
            break;
        }
        if (is_present(st.type) && !ec) {
            ec = std::make_error_code(std::errc::not_a_directory);
            return false;
        }
        if (q.components.empty()) {
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
            return false;
        }
        ++missing;
    }
    while (missing > 0) {
        --missing;
        const path q(target.components.begin(), target.components.end() - static_cast<std::ptrdiff_t>(missing),
                     target.root);
        if (mkdir(q, ec)) continue;
        // Someone else (another thread making the same chain) may have made it since the
        // query: what is asked for is there, so it is success.
        if (ec != std::errc::file_exists) return false;
        std::error_code scratch;
        if (status(q, scratch).type != file_type::directory) return false;
        ec.clear();
    }
    return true;
}

}  // namespace kelmor::filesystem
