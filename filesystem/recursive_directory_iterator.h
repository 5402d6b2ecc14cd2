#pragma once
// A depth-first walk of a folder tree through a base_filesystem: every entry below the root
// (the root itself is never yielded), each folder right before its content, names in the
// order the folders deliver them. Symbolic links are yielded but never descended into. Below
// the root, every entry is queried and opened through the folder that holds it (the
// filesystem's entry-relative primitives): with posix_filesystem, a folder swapped for a link
// while the walk runs is not entered (opening it fails with ENOTDIR), and nothing from outside
// the root is ever yielded.
//
// Errors go to the caller's error code, which every step writes. The first error ends the
// walk, except a subfolder that cannot be opened: then the code is set and the iterator stays
// on that subfolder's entry. So a walk reads:
//     for (recursive_directory_iterator it(fs, root, ec); !it.at_end(); ++it) {
//         if (ec) break;
//         use(it->path);
//     }
// Copies share one stack of open folders: the iterator is single-pass, and a walk (with all
// its copies) belongs to one thread.
#include <deque>
#include <memory>
#include <system_error>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace kelmor::filesystem {

class directory_entry {
public:
    // The filesystem that produced the entry.
    const base_filesystem* fs = nullptr;
    // The walk's root joined with the folders above the entry and its own name.
    kelmor::filesystem::path path;

    // The path becomes its parent joined with p (a rooted p replaces it).
    void replace_filename(const kelmor::filesystem::path& p);
};

class recursive_directory_iterator {
public:
    struct rdi_todo;

    // Enters root: the iterator then stands on its first entry, or is at its end (an empty
    // root, or an error in ec).
    recursive_directory_iterator(const base_filesystem& fs, const path& root, std::error_code& ec);
    recursive_directory_iterator(const recursive_directory_iterator&) = default;

    // Nothing at the end; otherwise the next entry in pre-order.
    recursive_directory_iterator& operator++();
    // The current entry; only while not at the end.
    const directory_entry& operator*() const;
    const directory_entry* operator->() const { return &**this; }

    // True once the walk is over: past the last entry, or after an error that ended it.
    bool at_end() const;

    // The next step does not enter the current entry, when it is a folder: the walk goes on
    // with the entry after it.
    void disable_recursion_pending() { descend_pending_ = false; }

private:
    void enter(const base_directory* parent, const path& folder);
    void advance();
    bool read_next();
    void end_walk();

    const base_filesystem& fs_;
    std::error_code* ec_;
    std::shared_ptr<rdi_todo> todo_;  // null at the end
    path entered_;                    // the folder most recently entered
    bool descend_pending_ = false;    // the current entry is a folder the next step enters
};

}  // namespace kelmor::filesystem
