// Canonical, weakly canonical, relative and absolute forms of a path.
#include <algorithm>

#include "filesystem/base_filesystem.h"

namespace kelmor::filesystem {

// Builds the result name by name, querying each prefix without following links, so that a link is
// seen as such and replaced by its target. A failure sets ec and returns an empty path; success
// clears ec.
path base_filesystem::canonical(const path& p, std::error_code& ec) const {
    path absolute = p;
    if (!p.rooted()) {
        absolute = absolute_path(p, ec);
        if (ec) return {};
    }

    std::error_code scratch;
    // Existence is settled before the walk, so a missing path fails here instead of giving a
    // partly resolved result.
    const file_status st = status(absolute, scratch);
    if (scratch) {
        ec = scratch;
        return {};
    }
    if (st.type == file_type::not_found) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }

    // Each link met restarts the walk on the substituted path; a chain or cycle of links is
    // cut off where the operating system would cut it, so the walk always ends.
    int substitutions = 0;
    for (;;) {
        path result;
        result.root = absolute.root;
        bool substituted = false;
        for (std::size_t i = 0; i < absolute.components.size() && !substituted; ++i) {
            const std::string& name = absolute.components[i];
            if (name == ".") continue;
            if (name == "..") {
                // The names before this one are already resolved, so ".." leaves the real folder:
                // with /link pointing to /x/y, /link/.. gives /x, not /. At the root there is
                // nothing to drop.
                if (!result.components.empty()) result.components.pop_back();
                continue;
            }
            result /= name;
            const file_status entry = symlink_status(result, ec);
            if (ec) return {};
            if (entry.type != file_type::symlink) continue;

            // The count carries over between restarts: max_link_substitutions links are followed,
            // and the next one fails.
            if (++substitutions > max_link_substitutions) {
                ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
                return {};
            }
            const path target = read_symlink(result, ec);
            if (ec) return {};
            // A relative target starts from the folder that holds the link, so the link's own name
            // goes first. If /a/link holds ../b, then /a/link/x becomes /a/../b/x and the next
            // walk ends at /b/x.
            result.components.pop_back();
            path next = target.rooted() ? target : result / target;
            next.components.insert(next.components.end(),
                                   absolute.components.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   absolute.components.end());
            absolute = std::move(next);
            substituted = true;
        }
        if (!substituted) {
            ec.clear();
            return result;
        }
    }
}

// Strips trailing names until the rest exists, resolves that rest through canonical and puts the
// stripped names back. A relative path with no existing part stays relative and is only normalised
// as text.
path base_filesystem::weakly_canonical(const path& p, std::error_code& ec) const {
    path head = p;
    std::size_t dropped = 0;  // trailing names of p that do not exist
    while (!head.empty()) {
        std::error_code scratch;
        const file_status st = status(head, scratch);
        if (st.type == file_type::not_found) {
            head = head.parent_path();
            ++dropped;
            continue;
        }
        if (st.type == file_type::unknown) {
            ec = scratch;
            return {};
        }
        break;
    }

    path tail;
    bool tail_has_dots = false;
    // When even the root is not found, dropped is one more than the number of names; without the
    // limit the unsigned subtraction would wrap.
    for (std::size_t i = p.components.size() - std::min(dropped, p.components.size()); i < p.components.size(); ++i) {
        tail /= p.components[i];
        tail_has_dots = tail_has_dots || p.components[i] == "." || p.components[i] == "..";
    }

    // Success clears the caller's code: the steps below only ever used scratch codes.
    if (head.empty()) {
        ec.clear();
        return p.lexically_normal();
    }

    std::error_code head_ec;
    head = canonical(head, head_ec);
    if (head_ec) {
        ec = head_ec;
        return {};
    }
    ec.clear();
    if (tail.empty()) return head;
    // canonical never saw the tail, so its dots are folded as text: head /r with tail x/../y gives
    // /r/y.
    if (tail_has_dots) return (head / tail).lexically_normal();
    return head / tail;
}

// Resolves both sides, skips the leading names they share, climbs out of the rest of base and
// descends into the rest of p. For /a/b/c against /a/d one name is shared, giving ../b/c. Equal
// paths give the empty path; on failure p comes back unchanged.
path base_filesystem::relative(const path& p, const path& base, std::error_code& ec) const {
    ec.clear();
    const path from = weakly_canonical(p, ec);
    if (ec) return p;
    const path to = weakly_canonical(base, ec);
    if (ec) return p;
    // No run of ".." leads from one root to another. This also catches a relative path that stayed
    // relative, being wholly missing, against a rooted one.
    if (from.root != to.root) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return p;
    }

    std::size_t common = 0;
    while (common < from.components.size() && common < to.components.size() &&
           from.components[common] == to.components[common]) {
        ++common;
    }
    std::string ups;
    for (std::size_t i = common; i < to.components.size(); ++i) ups += "../";
    path result = path::fromUnixyPath(ups);
    for (std::size_t i = common; i < from.components.size(); ++i) result /= from.components[i];
    return result;
}

path base_filesystem::absolute_path(const path& p, const path& base, std::error_code& ec) const {
    if (p.rooted()) {
        ec.clear();
        return p;
    }
    return absolute_path(base, ec) / p;
}

}  // namespace kelmor::filesystem
