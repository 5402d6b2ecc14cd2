/*
 * Implements three strict orders for paths, each deciding by the number of names before looking at
 * any text. Equal paths compare false both ways, as sorted containers require. Two orders settle
 * ties through path::compare, the third through its own byte comparison.
 */
#include <cstring>

#include "filesystem/path.h"

namespace kelmor::filesystem {

namespace {

// Negative, zero or positive like memcmp, the shorter string first on an equal common part.
int byte_order(const std::string& a, const std::string& b) noexcept {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common != 0) {
        if (const int c = std::memcmp(a.data(), b.data(), common); c != 0) return c;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool fast_path_compare::operator()(const path& a, const path& b) const noexcept {
    if (a.components.size() != b.components.size()) return a.components.size() < b.components.size();
    // The test decrements i after comparing it, so three names are visited as 2, 1, 0 without
    // unsigned wrap. Here y/a sorts before x/b, because the last names decide first.
    for (std::size_t i = a.components.size(); i-- > 0;) {
        if (const int c = byte_order(a.components[i], b.components[i]); c != 0) return c < 0;
    }
    return byte_order(a.root, b.root) < 0;
}

bool shortest_path_first::operator()(const path& a, const path& b) const {
    if (a.components.size() != b.components.size()) return a.components.size() < b.components.size();
    return a.compare(b) < 0;
}

bool longest_path_first::operator()(const path& a, const path& b) const {
    // Only the count is reversed; ties still ascend, giving /a/b, /a/c, /a.
    if (a.components.size() != b.components.size()) return a.components.size() > b.components.size();
    return a.compare(b) < 0;
}

}  // namespace kelmor::filesystem
