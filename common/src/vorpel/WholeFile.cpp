#include "common/src/vorpel/WholeFile.h"

namespace vorpel {

std::optional<std::string> readWholeFile(const kelmor::filesystem::base_filesystem& fs,
                                         const kelmor::filesystem::path& file, std::error_code& ec) {
    const auto size = fs.file_size(file, ec);
    if (ec) return std::nullopt;
    if (size == kelmor::filesystem::unknown_file_size) {
        // Sizing succeeded without a size: never pass that on as a length to read.
        std::error_code scratch;
        const bool folder = fs.status(file, scratch).type == kelmor::filesystem::file_type::directory;
        ec = std::make_error_code(folder ? std::errc::is_a_directory : std::errc::invalid_argument);
        return std::nullopt;
    }
    kelmor::filesystem::file_handle handle = fs.open_file(file, "rb", ec);
    if (ec) return std::nullopt;
    std::string text;
    // Reading leaves the code untouched on success, so it starts clear.
    ec.clear();
    const bool read = fs.read_file(handle, text, static_cast<unsigned long>(size), ec);
    std::error_code closeError;
    const bool closed = fs.close_file(handle, closeError);
    if (!read) {
        if (!ec) ec = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    if (!closed) {
        ec = closeError;
        return std::nullopt;
    }
    ec.clear();
    return text;
}

}  // namespace vorpel
