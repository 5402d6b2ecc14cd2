#include "common/src/vorpel/ManifestSafety.h"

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

// Walks `target` from the folder `at` (names below the release's folder), replacing every
// prefix that is a link of the release by where that link leads. False as soon as the walk
// would leave the release's folder, meets a rooted target or a NUL byte, or loops.
bool staysInside(const release& r, std::vector<std::string>& at, const path& target, int& hops) {
    if (target.rooted() || holdsNul(target)) return false;
    for (const std::string& name : target.components) {
        if (name == "..") {
            if (at.empty()) return false;
            at.pop_back();
            continue;
        }
        at.push_back(name);
        const auto link = r.links.find(path(at.cbegin(), at.cend(), std::string()));
        if (link == r.links.end()) continue;
        if (++hops > max_link_hops) return false;
        at.pop_back();
        if (!staysInside(r, at, link->second, hops)) return false;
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
    for (const auto& [link, target] : r.links) {
        std::vector<std::string> at(link.components.begin(), link.components.end());
        at.pop_back();  // a link's target is read from the folder that holds the link
        int hops = 0;
        if (staysInside(r, at, target, hops)) continue;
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
