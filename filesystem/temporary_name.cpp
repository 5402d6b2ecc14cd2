#include "filesystem/temporary_name.h"

#include <cstdint>
#include <random>

namespace kelmor::filesystem {

namespace {

// The longest name, in bytes, that the filesystems in use accept (NAME_MAX of macOS and Linux).
constexpr std::size_t longest_name = 255;

// Where a name may be cut without splitting a UTF-8 sequence: not before a continuation byte.
std::size_t character_boundary_at_or_before(const std::string& name, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(name[at]) & 0xc0) == 0x80) --at;
    return at;
}

}  // namespace

std::string random_temporary_suffix() {
    // One generator a thread: no lock, and threads never hand out one another's suffixes.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = ".tmp-";
    std::uint64_t bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4) out += digits[bits & 0xf];
    return out;
}

}  // namespace kelmor::filesystem

namespace kelmor::filesystem {

file_handle create_beside(const base_filesystem& fs, const path& to, const std::string& first_suffix,
                          path& temporary, std::error_code& ec) {
    constexpr int attempts = 16;
    path candidate = beside(to, first_suffix);
    for (int attempt = 1;; ++attempt) {
        file_handle created = fs.open_file(candidate, "wbx", ec);
        if (!ec) {
            temporary = candidate;
            return created;
        }
        if (ec != std::errc::file_exists || attempt == attempts) return {};
        candidate = beside(to, random_temporary_suffix());
    }
}

path beside(const path& to, const std::string& suffix) {
    if (to.components.empty()) return path::fromAbstractPath(to.toAbstractPath() + suffix);
    path temporary = to;
    std::string& name = temporary.components.back();
    if (name.size() + suffix.size() > longest_name) {
        name.resize(character_boundary_at_or_before(name, longest_name - suffix.size()));
    }
    name += suffix;
    return temporary;
}

}  // namespace kelmor::filesystem
