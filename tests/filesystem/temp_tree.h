#pragma once
// A scratch folder for one test, removed with everything in it afterwards. Entries are made
// with plain POSIX calls so the code under test does not build its own fixtures.
#include <string>

#include "filesystem/path.h"

namespace kelmor::filesystem::testing {

class temp_tree {
public:
    temp_tree();
    ~temp_tree();
    temp_tree(const temp_tree&) = delete;
    temp_tree& operator=(const temp_tree&) = delete;

    const path& root() const { return root_; }
    path at(const std::string& relative) const { return root_ / relative; }
    std::string text(const std::string& relative) const { return at(relative).toUnixyPath(); }

    void make_folder(const std::string& relative, unsigned mode = 0755) const;
    void make_file(const std::string& relative, const std::string& content = "", unsigned mode = 0644) const;
    void make_link(const std::string& relative, const std::string& target) const;
    void make_fifo(const std::string& relative) const;
    std::string read(const std::string& relative) const;
    bool present(const std::string& relative) const;  // lstat succeeds
    unsigned mode_of(const std::string& relative) const;

private:
    path root_;
};

}  // namespace kelmor::filesystem::testing
