#include "common/src/vorpel/ManifestSafety.h"

#include <map>
#include <vector>

#include "common/src/vorpel/ProblemLine.h"
#include "common/src/vorpel/Release.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;

// Links followed while resolving one target; a longer chain is a loop.
constexpr int max_link_hops = 40;

bool holdsNul(const path& p) {
    for (const std::string& name : p.components) {
        if (name.find('\0') != std::string::npos) return true;
    }
    return p.root.find('\0') != std::string::npos;
}

// The release's links by their names with ASCII letters folded to lower case: the disks of the
// system's platform usually ignore case, so x/Y names the link x/y there.
class link_index {
public:
    // Two links whose names differ only in case would be one entry on such a disk, and which of
    // them it holds decides where a walk through it leads: such a release is refused.
    explicit link_index(release& r) {
        for (const auto& [link, target] : r.links) {
            const auto [at, added] = byFoldedName_.emplace(folded(link.components), named_link{&link, &target});
            if (added) continue;
            detail::writeProblemLine("symlink ", link, " and symlink ", *at->second.link, " differ only in case...\n");
            r.valid = false;
        }
    }

    const path* find(const std::vector<std::string>& names) const {
        const auto found = byFoldedName_.find(folded(names));
        return found == byFoldedName_.end() ? nullptr : found->second.target;
    }

private:
    static std::string folded(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) {
            for (const char c : name) text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            text += '/';
        }
        return text;
    }

    struct named_link {
        const path* link;
        const path* target;
    };
    std::map<std::string, named_link> byFoldedName_;
};

// Walks `target` from the folder `at` (names below the release's folder), replacing every
// prefix that is a link of the release by where that link leads. False as soon as the walk
// would leave the release's folder, meets a rooted target or a NUL byte, or loops.
bool staysInside(const link_index& links, std::vector<std::string>& at, const path& target, int& hops) {
    if (target.rooted() || holdsNul(target)) return false;
    for (const std::string& name : target.components) {
        if (name == "..") {
            if (at.empty()) return false;
            at.pop_back();
            continue;
        }
        at.push_back(name);
        const path* linked = links.find(at);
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

void checkLinkTargets(release& r) {
    const link_index links(r);
    for (const auto& [link, target] : r.links) {
        // A link's target is read from the folder that holds the link, which is reached through
        // the release's links too: a folder spelt in another case may be one of them.
        std::vector<std::string> at;
        int hops = 0;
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
    checkKinds(r);
    checkLinkTargets(r);
}

}  // namespace vorpel
