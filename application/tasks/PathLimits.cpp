#include "application/tasks/PathLimits.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "common/src/vorpel/ProblemLine.h"
#include "filesystem/temporary_name.h"

namespace {

using kelmor::filesystem::path;
using vorpel::detail::writeProblemLine;

// One limit of the filesystem at `text`; `missing` tells that `text` does not exist.
std::size_t limitAt(const std::string& text, int name, std::size_t fallback, bool& missing) {
    errno = 0;
    const long value = ::pathconf(text.c_str(), name);
    missing = value < 0 && errno == ENOENT;
    if (value >= 0) return static_cast<std::size_t>(value);
    return errno == 0 ? SIZE_MAX : fallback;  // -1 without errno: the filesystem has no such limit
}

bool nameFits(const path& p, std::size_t nameMax) {
    for (const std::string& name : p.components)
        if (name.size() > nameMax) return false;
    return true;
}

}  // namespace

path_limits pathLimitsOf(const path& folder) {
    path at = folder;
    for (;;) {
        const std::string text = at.empty() ? std::string(".") : at.toUnixyPath();
        bool missing = false;
        path_limits limits{limitAt(text, _PC_NAME_MAX, NAME_MAX, missing), 0};
        if (!missing || at.empty() || at.components.empty()) {
            limits.path_max = limitAt(text, _PC_PATH_MAX, PATH_MAX, missing);
            return limits;
        }
        at = at.parent_path();
    }
}

bool fitsPathLimits(const vorpel::release& r, const path& folder, const path_limits& limits) {
    // The temporaries beside files and links carry a suffix of this length (shortening the name
    // when it would pass the name limit, never the folders above it).
    const std::string suffix(kelmor::filesystem::random_temporary_suffix().size(), 'x');
    const auto fits = [&](const path& relative, bool placedBeside) {
        if (!nameFits(relative, limits.name_max)) {
            writeProblemLine("path ", relative, " has a name longer than ", limits.name_max,
                             " bytes, more than the disk of ", folder, " takes...\n");
            return false;
        }
        const path full = folder / relative;
        const std::size_t longest = placedBeside ? kelmor::filesystem::beside(full, suffix).toUnixyPath().size()
                                                 : full.toUnixyPath().size();
        if (longest < limits.path_max) return true;
        writeProblemLine("path ", relative, " is too long for the disk of ", folder, ": ", longest,
                         " bytes, the limit is ", limits.path_max - 1, "...\n");
        return false;
    };
    for (const path& directory : r.directories)
        if (!fits(directory, false)) return false;
    for (const auto& [file, entry] : r.files)
        if (!fits(file, true)) return false;
    for (const auto& [link, content] : r.links) {
        if (!fits(link, true)) return false;
        if (content.toUnixyPath().size() < limits.path_max) continue;
        writeProblemLine("symlink ", link, " has a target longer than ", limits.path_max - 1, " bytes...\n");
        return false;
    }
    return true;
}
