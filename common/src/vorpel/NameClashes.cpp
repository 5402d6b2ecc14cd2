#include "common/src/vorpel/NameClashes.h"

#include <optional>
#include <string>
#include <unordered_map>

#include "common/src/vorpel/FoldedName.h"
#include "common/src/vorpel/ProblemLine.h"
#include "common/src/vorpel/Release.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;

struct named_entry {
    const path* p;
    const char* kind;
};

// Entries are compared with the others of their own folder, that folder spelt exactly. This
// finds every clash: two different paths that are equal once folded first differ in one name,
// and the two entries that end at that name (folders, or the entries themselves) lie in the
// same exactly spelt folder. Each clash is so reported once, for its shallowest pair.
class clash_finder {
public:
    explicit clash_finder(release& r) : r_(r) {
        byName_.reserve(r.directories.size() + r.files.size() + r.links.size());
    }

    void add(const path& p, const char* kind) {
        if (p.components.empty()) return;
        const std::optional<std::string> leaf = foldedName(p.components.back());
        if (!leaf) {
            detail::writeProblemLine(kind, " ", p, " has a name that is not valid UTF-8...\n");
            r_.valid = false;
            return;
        }
        std::string key;
        for (std::size_t i = 0; i + 1 < p.components.size(); ++i) {
            key += p.components[i];
            key += '/';  // never part of a name
        }
        key += *leaf;
        const auto [at, added] = byName_.emplace(std::move(key), named_entry{&p, kind});
        // The same path as two kinds is another rule's finding.
        if (added || *at->second.p == p) return;
        detail::writeProblemLine(at->second.kind, " ", *at->second.p, " and ", kind, " ", p,
                                 " differ only in case or Unicode form...\n");
        r_.valid = false;
    }

private:
    release& r_;
    std::unordered_map<std::string, named_entry> byName_;
};

}  // namespace

void checkNameClashes(release& r) {
    clash_finder finder(r);
    for (const path& p : r.directories) finder.add(p, "directory");
    for (const auto& [p, entry] : r.files) finder.add(p, "file");
    for (const auto& [p, target] : r.links) finder.add(p, "symlink");
}

}  // namespace vorpel
