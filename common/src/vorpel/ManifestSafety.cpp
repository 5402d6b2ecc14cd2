#include "common/src/vorpel/ManifestSafety.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/src/vorpel/FoldedName.h"
#include "common/src/vorpel/NameClashes.h"
#include "common/src/vorpel/ProblemLine.h"
#include "common/src/vorpel/Release.h"
#include "filesystem/base_filesystem.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;

// Links followed while resolving one link, itself included: as many as a lookup by the system
// follows, so that a release whose links pass here resolves on the disk as well.
constexpr int max_link_hops = kelmor::filesystem::base_filesystem::max_link_substitutions;

bool holdsNul(const path& p) {
    for (const std::string& name : p.components) {
        if (name.find('\0') != std::string::npos) return true;
    }
    return p.root.find('\0') != std::string::npos;
}

// A name as the walk compares it with the release's links: folded, as a disk that ignores case
// compares it. A name that is not valid UTF-8 is kept as it is; no folded name equals it.
std::string lookupForm(const std::string& name) {
    std::optional<std::string> folded = foldedName(name);
    return folded ? std::move(*folded) : name;
}

// The release's links as a tree of folded names, so that a walk looks each name up once, in
// the folder it has reached, whatever the depth. When no two entries of the release clash
// (NameClashes.h), a name matches a link here exactly when some disk could resolve it to that
// link; a name that matches here but not on a case-sensitive disk does not resolve there at all.
class link_tree {
public:
    static constexpr int top = 0;   // the release's folder
    static constexpr int none = -1;  // a folder with no link at or below it

    explicit link_tree(const release& r) : targets_(1, nullptr) {
        for (const auto& [link, target] : r.links) {
            int node = top;
            for (const std::string& name : link.components) {
                const auto [at, added] = children_.emplace(child_key{node, lookupForm(name)}, 0);
                if (added) {
                    at->second = static_cast<int>(targets_.size());
                    targets_.push_back(nullptr);
                }
                node = at->second;
            }
            // Of links that are one name on such a disk (refused elsewhere), the first stays.
            if (targets_[static_cast<std::size_t>(node)] == nullptr) targets_[static_cast<std::size_t>(node)] = &target;
        }
    }

    int child(int node, const std::string& name) const {
        if (node == none) return none;
        const auto found = children_.find(child_key{node, lookupForm(name)});
        return found == children_.end() ? none : found->second;
    }

    // The target of the link at node, or null.
    const path* target(int node) const {
        return node == none ? nullptr : targets_[static_cast<std::size_t>(node)];
    }

private:
    struct child_key {
        int parent;
        std::string name;
        friend bool operator==(const child_key&, const child_key&) = default;
    };
    struct child_hash {
        std::size_t operator()(const child_key& k) const noexcept {
            return std::hash<std::string>()(k.name) ^ (std::hash<int>()(k.parent) * 0x9e3779b97f4a7c15ull);
        }
    };
    std::unordered_map<child_key, int, child_hash> children_;
    std::vector<const path*> targets_;  // by node
};

// Walks `target` from the folder `at` (the nodes of its names below the release's folder),
// replacing every prefix that is a link of the release by where that link leads. False as soon
// as the walk would leave the release's folder, meets a rooted target or a NUL byte, or loops.
bool staysInside(const link_tree& links, std::vector<int>& at, const path& target, int& hops) {
    if (target.rooted() || holdsNul(target)) return false;
    for (const std::string& name : target.components) {
        if (name == "..") {
            if (at.empty()) return false;
            at.pop_back();
            continue;
        }
        at.push_back(links.child(at.empty() ? link_tree::top : at.back(), name));
        const path* linked = links.target(at.back());
        if (linked == nullptr) continue;
        if (++hops > max_link_hops) return false;
        at.pop_back();
        if (!staysInside(links, at, *linked, hops)) return false;
    }
    return true;
}

void checkKinds(release& r) {
    for (const auto& [p, entry] : r.files) {
        if (r.directories.count(p) == 0) continue;
        detail::writeProblemLine("path ", p, " is listed as a file and as a directory...\n");
        r.valid = false;
    }
    for (const auto& [p, target] : r.links) {
        if (r.directories.count(p) == 0) continue;
        detail::writeProblemLine("path ", p, " is listed as a symlink and as a directory...\n");
        r.valid = false;
    }
}

// Each size is in range already (so a sum still in range never wraps), yet a few of them
// together may leave the updater's sums.
template <class Sizes>
void checkTotal(release& r, const Sizes& sizes, const char* what) {
    std::uint64_t total = 0;
    for (const std::uint64_t size : sizes) {
        total += size;
        if (isSizeInRange(total)) continue;
        detail::writeProblemLine("the ", what, " of the release add up to more than ",
                                 std::numeric_limits<std::int64_t>::max(), " bytes...\n");
        r.valid = false;
        return;
    }
}

void checkTotals(release& r) {
    checkTotal(r, r.files | std::views::values | std::views::transform(&file_entry::size), "files");
    checkTotal(r, r.sources | std::views::values | std::views::join | std::views::transform(&source_entry::size),
               "downloads");
}

void checkLinkTargets(release& r) {
    const link_tree links(r);
    for (const auto& [link, target] : r.links) {
        // A link's target is read from the folder that holds the link, which is reached through
        // the release's links too: a folder spelt in another case may be one of them.
        std::vector<int> at;
        int hops = 1;  // the link itself is the first the system follows
        if (staysInside(links, at, link.parent_path(), hops) && staysInside(links, at, target, hops)) continue;
        detail::writeProblemLine("symlink ", link, " target ", printableText(target.toUnixyPath()),
                                 " does not resolve inside the release...\n");
        r.valid = false;
    }
}

}  // namespace

bool isPlainRelativePath(const path& p) {
    if (p.empty() || p.rooted() || holdsNul(p)) return false;
    for (const std::string& name : p.components) {
        if (name == "..") return false;
    }
    return true;
}

bool isSizeInRange(std::uint64_t size) { return size <= std::uint64_t(std::numeric_limits<std::int64_t>::max()); }

bool isContentSha1(std::string_view text) {
    if (text.size() != 40) return false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool lowerHex = c >= 'a' && c <= 'f';
        if (!digit && !lowerHex) return false;
    }
    return true;
}

std::string printableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') {
            shown += "\\0";
        } else {
            shown += c;
        }
    }
    return shown;
}

void checkWholeRelease(release& r) {
    checkTotals(r);
    checkKinds(r);
    checkNameClashes(r);
    checkLinkTargets(r);
}

}  // namespace vorpel
