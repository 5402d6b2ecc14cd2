#include "application/tasks/LinkContainment.h"

#include <algorithm>

namespace {

using kelmor::filesystem::base_filesystem;
using kelmor::filesystem::file_type;
using kelmor::filesystem::path;

// Where the entry `p` leads: its folder resolved on the disk, then, while the entry there is a
// link, the link's content in its place. A link that leads to nothing is followed all the same,
// since whatever appears at its target later is what it will open.
path resolveEntry(const base_filesystem& fs, path p, std::error_code& ec) {
    // Each pass replaces at most one link, the first one included, as a lookup by the system
    // counts them.
    for (int substitutions = 0; substitutions <= base_filesystem::max_link_substitutions; ++substitutions) {
        if (p.components.empty()) return fs.weakly_canonical(p, ec);
        const std::string leaf = p.components.back();
        const path folder = fs.weakly_canonical(p.parent_path(), ec);
        if (ec) return {};
        const path entry = folder / leaf;
        const kelmor::filesystem::file_status st = fs.symlink_status(entry, ec);
        if (ec) return {};
        if (st.type != file_type::symlink) return entry.lexically_normal();
        const path content = fs.read_symlink(entry, ec);
        if (ec) return {};
        p = content.rooted() ? content : folder / content;
    }
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

}  // namespace

bool isWithin(const path& inner, const path& outer) {
    if (inner.root != outer.root || inner.components.size() < outer.components.size()) return false;
    return std::equal(outer.components.begin(), outer.components.end(), inner.components.begin());
}

std::vector<path> escapingLinks(const kelmor::filesystem::base_filesystem& fs, const path& target,
                                const std::vector<vorpel::update_operation>& operations) {
    std::vector<path> escaping;
    std::error_code ec;
    const path root = fs.canonical(target, ec);
    const bool rootKnown = !ec;
    for (const vorpel::update_operation& op : operations) {
        if (op.type != vorpel::UpdateOperationType::Mklink) continue;
        const path link = target / op.source;
        const path resolved = resolveEntry(fs, link, ec);
        if (!rootKnown || ec || !isWithin(resolved, root)) escaping.push_back(link);
    }
    return escaping;
}
