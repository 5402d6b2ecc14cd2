/*
 * Builds a uniquely named folder under the system's temporary folder, fills it with entries on
 * request and removes it in the destructor. The root path is set once by the constructor, and the
 * other methods turn their relative names into full paths through it. Parents are not created, so
 * a folder must be made before its contents. A failed setup step throws, which ends the case
 * before it can test a half-built tree.
 */
#include "temp_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelmor::filesystem::testing {

namespace {

void check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("test fixture: " + what);
}

}  // namespace

temp_tree::temp_tree() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string, which then
    // holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmor-fs-test-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    // Readable by the unprivileged user some cases switch to.
    check(::chmod(pattern.c_str(), 0755) == 0, "chmod root");
    root_ = path::fromUnixyPath(pattern);
}

temp_tree::~temp_tree() {
    // Cases lock folders; give everything back its permissions before removing the tree.
    std::error_code ec;
    const std::filesystem::path top(root_.toUnixyPath());
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Runs before the iterator steps into the folder, which it could not read at mode 0. Links
        // are left out because chmod would follow them, perhaps to something outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(top, ec);
}

void temp_tree::make_folder(const std::string& relative, unsigned mode) const {
    check(::mkdir(text(relative).c_str(), 0700) == 0, "mkdir " + relative);
    // The creation mask trims the mode given to mkdir but not that of chmod, so the folder gets
    // exactly the mode asked for.
    check(::chmod(text(relative).c_str(), mode) == 0, "chmod " + relative);
}

void temp_tree::make_file(const std::string& relative, const std::string& content, unsigned mode) const {
    {
        // The inner block closes the file, and so writes its content out, before the mode is set.
        // A mode such as 0444 therefore does not get in the way of writing.
        std::ofstream out(text(relative), std::ios::binary | std::ios::trunc);
        check(static_cast<bool>(out), "create " + relative);
        out << content;
    }
    check(::chmod(text(relative).c_str(), mode) == 0, "chmod " + relative);
}

void temp_tree::make_link(const std::string& relative, const std::string& target) const {
    check(::symlink(target.c_str(), text(relative).c_str()) == 0, "symlink " + relative);
}

void temp_tree::make_fifo(const std::string& relative) const {
    check(::mkfifo(text(relative).c_str(), 0644) == 0, "mkfifo " + relative);
}

std::string temp_tree::read(const std::string& relative) const {
    std::ifstream in(text(relative), std::ios::binary);
    check(static_cast<bool>(in), "open " + relative);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool temp_tree::present(const std::string& relative) const {
    // lstat looks at the entry itself, so a dangling link counts as present.
    struct stat st {};
    return ::lstat(text(relative).c_str(), &st) == 0;
}

unsigned temp_tree::mode_of(const std::string& relative) const {
    struct stat st {};
    check(::lstat(text(relative).c_str(), &st) == 0, "lstat " + relative);
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
    return st.st_mode & 07777;
}

}  // namespace kelmor::filesystem::testing
