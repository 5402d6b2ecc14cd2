#pragma once
// What a status query reports about one entry: its kind and whether its owner may execute it.
// A missing entry is `not_found`, not an error; `unknown` with 0xffff is what a failed query
// returns.
#include <cstdint>

namespace kelmor::filesystem {

enum class file_type : std::uint8_t {
    none = 0,  // never produced; treated like not_found
    regular = 1,
    directory = 2,
    symlink = 3,  // only the query that does not follow links reports it
    block = 4,
    character = 5,
    fifo = 6,
    socket = 7,
    unknown = 9,
    not_found = 255,
};

// 1 when the owner may execute, 0 when not, `perms_unknown` when nothing could be read.
using perms = std::uint32_t;
inline constexpr perms perms_unknown = 0xffff;

struct file_status {
    file_type type = file_type::unknown;
    perms permissions = perms_unknown;
};

// Kinds 1 to 254: something is there (the compound algorithms' notion of existing).
inline bool is_present(file_type type) {
    return type != file_type::none && type != file_type::not_found;
}

}  // namespace kelmor::filesystem
