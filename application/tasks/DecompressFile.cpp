#include "application/tasks/PlacedFile.h"
#include "application/tasks/VorpelUpdate.h"

std::error_code decompressFile(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                               const kelmor::filesystem::path& destination) {
    return decompressFile(fs, source, destination, std::string(), false);
}

std::error_code decompressFile(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& source,
                               const kelmor::filesystem::path& destination, const std::string& expectedSha1,
                               bool executable) {
    placed_file placed(destination);
    std::error_code ec = placed.decode(fs, source, expectedSha1, executable);
    if (!ec) ec = placed.commit(fs);
    placed.writeNotes();
    return ec;
}
