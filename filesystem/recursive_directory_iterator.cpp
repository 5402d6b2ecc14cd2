#include "filesystem/recursive_directory_iterator.h"

namespace kelmor::filesystem {

namespace {

// Stands in for the first name of a freshly entered folder until it is read; never yielded.
const char* const placeholder_name = "NULL";

// A name that the abstract parser would keep as exactly one component.
bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name.find('/') == std::string::npos;
}

struct rdi_entry {
    std::unique_ptr<base_directory> folder;
    directory_entry entry;  // the entry last read from folder
};

}  // namespace

// The open folders, the innermost at the back; the current entry is the back's.
struct recursive_directory_iterator::rdi_todo {
    std::deque<rdi_entry> open;

    ~rdi_todo() { close_all(); }

    // Outermost folder first, as they were opened.
    void close_all() {
        while (!open.empty()) open.pop_front();
    }
};

void directory_entry::replace_filename(const kelmor::filesystem::path& p) {
    // In place: the same result as parent_path() / p without copying the names twice.
    if (path.components.empty() || p.rooted()) {
        path = path.parent_path() / p;
        return;
    }
    path.components.pop_back();
    path.components.insert(path.components.end(), p.components.begin(), p.components.end());
}

recursive_directory_iterator::recursive_directory_iterator(const base_filesystem& fs, const path& root,
                                                           std::error_code& ec)
    : fs_(fs), ec_(&ec), entered_(root) {
    enter(nullptr, root);
}

recursive_directory_iterator& recursive_directory_iterator::operator++() {
    if (!at_end()) advance();
    return *this;
}

bool recursive_directory_iterator::at_end() const { return todo_ == nullptr || todo_->open.empty(); }

const directory_entry& recursive_directory_iterator::operator*() const { return todo_->open.back().entry; }

void recursive_directory_iterator::enter(const base_directory* parent, const path& folder) {
    // The root is opened by its path (a link there is the caller's choice); every folder below
    // it through the folder that holds it, so the walk cannot be led out of the tree.
    std::unique_ptr<base_directory> opened =
        parent == nullptr ? fs_.open_directory(folder, *ec_) : fs_.open_entry_directory(parent, folder, *ec_);
    if (*ec_) return;
    if (!opened) {
        // An implementation that hands back nothing without a reason cannot be walked.
        *ec_ = std::make_error_code(std::errc::io_error);
        return;
    }
    entered_ = folder;
    if (!todo_) todo_ = std::make_shared<rdi_todo>();
    todo_->open.push_back({std::move(opened), directory_entry{&fs_, folder / placeholder_name}});
    advance();
}

void recursive_directory_iterator::end_walk() {
    // Copies share the stack: emptying it ends the walk for all of them, not just this one.
    todo_->close_all();
    todo_.reset();
}

bool recursive_directory_iterator::read_next() {
    rdi_entry& back = todo_->open.back();
    std::string name;
    const bool got = back.folder->advance(*ec_, name);
    if (*ec_) {
        end_walk();
        return false;
    }
    if (!got) return false;
    if (is_plain_name(name) && !back.entry.path.components.empty()) {
        back.entry.path.components.back() = name;  // what replace_filename would make, cheaper
    } else {
        back.entry.replace_filename(path::fromAbstractPath(name));
    }
    const file_status st = fs_.entry_status(back.folder.get(), back.entry.path, *ec_);
    if (*ec_) {
        end_walk();
        return false;
    }
    descend_pending_ = st.type == file_type::directory;
    return true;
}

void recursive_directory_iterator::advance() {
    if (descend_pending_) {
        descend_pending_ = false;
        const rdi_entry& back = todo_->open.back();
        enter(back.folder.get(), back.entry.path);
        return;
    }
    if (read_next() || !todo_ || !todo_->open.back().folder->finished()) return;
    for (;;) {
        todo_->open.pop_back();
        if (todo_->open.empty()) {
            end_walk();
            return;
        }
        if (read_next() || !todo_ || !todo_->open.back().folder->finished()) return;
    }
}

}  // namespace kelmor::filesystem
