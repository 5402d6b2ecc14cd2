/*
 * Works out which folder a bootstrap update may rewrite, and refuses it with a reason unless the
 * running executable lies in that folder's code folder.
 */
#include "application/tasks/BootstrapTarget.h"

using kelmor::filesystem::file_type;
using kelmor::filesystem::path;

path bootstrapFolder(const path& applicationDir) { return applicationDir.parent_path(); }

std::optional<path> checkedBootstrapFolder(const kelmor::filesystem::base_filesystem& fs, const path& applicationDir,
                                           const path& executable, std::string& refusal) {
    const path target = bootstrapFolder(applicationDir);
    std::error_code ec;
    // An application folder directly under the root, such as /Contents, leaves a parent without
    // any name, and the root itself must never become the target.
    if (target.components.empty()) {
        refusal = "it has no parent folder";
        return std::nullopt;
    }
    const path resolved = fs.canonical(target, ec);
    // The last test of `ec` catches a failure of the status call just before it, which reuses the
    // variable.
    if (ec || fs.status(resolved, ec).type != file_type::directory || ec) {
        refusal = "it is not a folder" + (ec ? ": " + ec.message() : std::string());
        return std::nullopt;
    }
    const path program = fs.canonical(executable, ec);
    if (ec || fs.status(program, ec).type != file_type::regular || ec) {
        refusal = "the executable " + executable.toUnixyPath() + " is not a file" +
                  (ec ? ": " + ec.message() : std::string());
        return std::nullopt;
    }
    // The bundle's code folder, resolved the same way, must be the one the executable lies in.
    const path code = fs.canonical(resolved / "Contents" / "MacOS", ec);
    if (ec || program.parent_path() != code) {
        refusal = "its Contents/MacOS does not hold the executable " + program.toUnixyPath();
        return std::nullopt;
    }
    refusal.clear();
    // Links are resolved for the comparison only; the caller gets the folder under the name it was
    // given.
    return target;
}
