/*
 * Joins, shortens, splits, normalises, compares and prints paths using only the root and names
 * held in memory. No filesystem is asked, so links go unnoticed and results are purely textual.
 * The joining operators parse text first where needed and then share one rule for rooted right
 * sides. The stem and the extension are cut at the same dot, so together they give back the leaf
 * name.
 */
#include "filesystem/path.h"

#include <algorithm>
#include <ostream>

namespace kelmor::filesystem {

namespace {

int compare_bytes(const std::string& a, const std::string& b) {
    // std::string::compare uses char_traits<char>, which compares as unsigned char.
    const int c = a.compare(b);
    // std::string::compare promises only a sign, so the result is reduced to -1, 0 or 1 here.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The name whose dot splits stem from extension; the root stands in for a path without names.
const std::string& leaf_name(const path& p) {
    // The reference points into p, so p must outlive its use.
    return p.components.empty() ? p.root : p.components.back();
}

// Position of the dot that starts the extension, or npos when the leaf has none.
std::string::size_type extension_dot(const std::string& leaf) {
    const auto dot = leaf.rfind('.');
    // "a.tar.gz" has its last dot at 5 and splits into "a.tar" and ".gz"; ".profile" has its only
    // dot at 0 and so no extension.
    return (dot == std::string::npos || dot == 0) ? std::string::npos : dot;
}

void join_in_place(path& left, const path& right) {
    if (right.rooted()) {
        left.components = right.components;
        left.root = right.root;
    } else {
        // left and right must be different objects: a vector cannot insert a range of its own
        // elements. The callers pass a copy or a freshly parsed path.
        left.components.insert(left.components.end(), right.components.begin(), right.components.end());
    }
}

}  // namespace

path::path(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last,
           std::string root_text)
    : components(first, last), root(std::move(root_text)) {}

path path::operator/(const path& other) const {
    path result = *this;
    join_in_place(result, other);
    return result;
}

path path::operator/(const std::string& text) const { return *this / fromUnixyPath(text); }

path& path::operator/=(const std::string& text) {
    join_in_place(*this, fromAbstractPath(text));
    return *this;
}

path path::parent_path() const {
    // Gives loops that climb by parent_path an end: "/a" leads to "/", and "/" to the empty path.
    if (components.empty()) return path();
    return path(components.begin(), components.end() - 1, root);
}

void path::erase_first_n(unsigned long n) {
    if (n == 0) return;
    // An n beyond the number of names removes them all; the root goes even if there were no names.
    const auto count = std::min<std::size_t>(n, components.size());
    components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(count));
    root.clear();
}

std::string path::stem() const noexcept {
    const std::string& leaf = leaf_name(*this);
    const auto dot = extension_dot(leaf);
    return dot == std::string::npos ? leaf : leaf.substr(0, dot);
}

std::string path::extension() const noexcept {
    const std::string& leaf = leaf_name(*this);
    const auto dot = extension_dot(leaf);
    return dot == std::string::npos ? std::string() : leaf.substr(dot);
}

// Edits the names in one pass, stepping back after each fold. In a/b/../../c the first ".."
// removes b, the second then stands after a and removes it, leaving c.
path path::lexically_normal() const {
    path result = *this;
    auto& names = result.components;
    std::size_t i = 0;
    while (i < names.size()) {
        if (names[i] == ".") {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (names[i] == ".." && i > 0) {
            // A ".." kept earlier is no name to cancel, so ../.. stays whole.
            if (names[i - 1] == "..") {
                ++i;
            } else {
                const auto at = names.begin() + static_cast<std::ptrdiff_t>(i - 1);
                names.erase(at, at + 2);
                --i;
            }
        } else {
            ++i;
        }
    }
    if (result.rooted()) {
        // Any ".." that survived the loop stands before all other names, so cutting up to the
        // first other name removes them all: /../../a becomes /a.
        const auto first_name = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n != ".."; });
        names.erase(names.begin(), first_name);
    }
    return result;
}

int path::compare(const path& other) const {
    if (const int c = compare_bytes(root, other.root); c != 0) return c;
    const std::size_t common = std::min(components.size(), other.components.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int c = compare_bytes(components[i], other.components[i]); c != 0) return c;
    }
    // With the shared names equal, the shorter path comes first, so /a sorts before /a/b.
    if (components.size() == other.components.size()) return 0;
    return components.size() < other.components.size() ? -1 : 1;
}

std::ostream& operator<<(std::ostream& out, const path& p) {
    const std::string text = p.toUnixyPath();
    if (text.find(' ') != std::string::npos) return out << '\'' << text << '\'';
    return out << text;
}

}  // namespace kelmor::filesystem
