#include "application/tasks/UpdateOperations.h"

namespace {

using kelmor::filesystem::path;
using vorpel::UpdateOperationType;

std::string executableSuffix(const vorpel::update_operation& op) { return op.executable ? ", executable" : ""; }

}  // namespace

// True for the two types that prepareContent can handle; the rest have nothing to prepare ahead.
bool isContentOperation(const vorpel::update_operation& op) {
    return op.type == UpdateOperationType::CopyFile || op.type == UpdateOperationType::Decompress;
}

std::string describeOperation(const vorpel::update_operation& op, const path& target) {
    const std::string source = op.source.toUnixyPath();
    const std::string inTarget = (target / op.destination).toUnixyPath();
    switch (op.type) {
        case UpdateOperationType::CopyFile:
            return "CopyFile(" + source + ", " + inTarget + executableSuffix(op) + ")";
        case UpdateOperationType::DeleteFile:
            return "DeleteFile(" + inTarget + ")";
        // The fields swap roles here: source is the path inside the target, and destination is
        // kept as written. With target /w, source "current" and destination "v2" the text is
        // "Mklink(/w/current, v2)".
        case UpdateOperationType::Mklink:
            return "Mklink(" + (target / op.source).toUnixyPath() + ", " + op.destination.toUnixyPath() + ")";
        case UpdateOperationType::Mkdir:
            return "Mkdir(" + inTarget + ")";
        case UpdateOperationType::Rmdir:
            return "Rmdir(" + inTarget + ")";
        case UpdateOperationType::SetPermissions:
            return "SetPermissions(" + inTarget + ", " + (op.executable ? "executable" : "not executable") + ")";
        case UpdateOperationType::Decompress:
            return "Decompress(" + source + ", " + inTarget + executableSuffix(op) + ")";
    }
    // Reached only by a type value outside the listed cases. With no default label, compilers can
    // warn when a new type is left out of the switch.
    return "Unknown operation(" + inTarget + ")";
}

bool placesEntry(const vorpel::update_operation& op) {
    return isContentOperation(op) || op.type == UpdateOperationType::Mklink;
}

const path& placedPath(const vorpel::update_operation& op) {
    static const path none;
    if (op.type == UpdateOperationType::Mklink) return op.source;
    return isContentOperation(op) ? op.destination : none;
}

std::error_code prepareEntry(const kelmor::filesystem::base_filesystem& fs, const vorpel::update_operation& op,
                             const std::string& decodedSha1, placed_file& placed) {
    switch (op.type) {
        case UpdateOperationType::Decompress:
            return placed.decode(fs, op.source, decodedSha1, op.executable);
        case UpdateOperationType::CopyFile:
            return placed.copy(fs, op.source, op.executable);
        case UpdateOperationType::Mklink:
            return placed.link(fs, op.destination);
        default:
            return std::make_error_code(std::errc::invalid_argument);
    }
}

std::error_code applyOperation(const kelmor::filesystem::base_filesystem& fs, const vorpel::update_operation& op,
                               const path& target) {
    std::error_code ec;
    const path inTarget = target / op.destination;
    switch (op.type) {
        case UpdateOperationType::DeleteFile:
            fs.remove(inTarget, ec);
            return ec;
        case UpdateOperationType::Mkdir:
            fs.mkdir(inTarget, ec);
            return ec;
        case UpdateOperationType::Rmdir:
            fs.rmdir(inTarget, ec);
            return ec;
        case UpdateOperationType::SetPermissions:
            fs.set_executable(inTarget, op.executable, ec);
            return ec;
        case UpdateOperationType::CopyFile:
        case UpdateOperationType::Decompress:
        case UpdateOperationType::Mklink:
            break;
    }
    return std::make_error_code(std::errc::invalid_argument);
}
