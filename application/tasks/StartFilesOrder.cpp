#include "application/tasks/StartFilesOrder.h"

#include <algorithm>

#include "application/tasks/LinkContainment.h"

namespace {

using kelmor::filesystem::path;
using vorpel::UpdateOperationType;

bool holdsAnythingAt(const vorpel::release& r, const path& p) {
    if (r.files.count(p) != 0 || r.links.count(p) != 0) return true;
    return std::any_of(r.directories.begin(), r.directories.end(), [&](const path& d) { return isWithin(d, p); });
}

// The steps that make `file` as the release has it, including the deletion of what it replaces.
bool makesFile(const vorpel::update_operation& op, const path& file) {
    return op.type != UpdateOperationType::Mklink && op.type != UpdateOperationType::Mkdir &&
           op.type != UpdateOperationType::Rmdir && op.destination == file;
}

// Moves the steps that `belongs` picks behind all others, keeping both groups' order.
template <typename Pick>
void moveToEnd(std::vector<vorpel::update_operation>& operations, Pick belongs) {
    std::stable_partition(operations.begin(), operations.end(),
                          [&](const vorpel::update_operation& op) { return !belongs(op); });
}

}  // namespace

void orderStartFilesLast(std::vector<vorpel::update_operation>& operations, const vorpel::release& target,
                         const start_files& files) {
    const path& executable = files.executable;
    const bool kept = target.files.count(executable) != 0;
    const bool dropped = !holdsAnythingAt(target, executable);
    if (!kept && !dropped) return;
    if (target.files.count(files.description) != 0)
        moveToEnd(operations, [&](const vorpel::update_operation& op) { return makesFile(op, files.description); });
    if (kept) {
        moveToEnd(operations, [&](const vorpel::update_operation& op) { return makesFile(op, executable); });
        return;
    }
    // The old executable goes after the description that stops naming it, and so do the folders
    // that are removed only once it is gone.
    moveToEnd(operations, [&](const vorpel::update_operation& op) {
        if (op.type == UpdateOperationType::DeleteFile) return op.destination == executable;
        return op.type == UpdateOperationType::Rmdir && isWithin(executable, op.destination);
    });
}
