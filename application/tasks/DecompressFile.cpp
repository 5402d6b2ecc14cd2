#include "application/tasks/PlacedFile.h"
#include "application/tasks/VorpelUpdate.h"

namespace {

std::error_code decodeIntoPlace(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                                const kelmor::filesystem::path& destination,
                                const std::optional<expected_content>& expected, bool executable) {
    placed_file placed(destination);
    std::error_code ec = placed.decode(fs, source, expected, executable);
    if (!ec) ec = placed.commit(fs);
    placed.writeNotes();
    return ec;
}

}  // namespace

std::error_code decompressFile(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                               const kelmor::filesystem::path& destination) {
    return decodeIntoPlace(fs, source, destination, std::nullopt, false);
}

std::error_code decompressFile(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                               const kelmor::filesystem::path& destination, const expected_content& expected,
                               bool executable) {
    return decodeIntoPlace(fs, source, destination, expected, executable);
}
