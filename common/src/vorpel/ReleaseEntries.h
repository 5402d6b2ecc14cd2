#pragma once
// The pieces of a release model: what one file of a release is (`file_entry`), one downloadable
// form of a content (`source_entry`), and the compressions a served form may have.
//
// Sources of one content are kept in a set ordered by `source_entry_sorting`: smaller served
// size first, then smaller kind. Two sources of equal size and kind are one element of such a
// set, so the one inserted first stays.
#include <cstdint>
#include <string>

#include "reflection/EnumTypeInfo.h"

namespace vorpel {

// Names are matched without regard to case by reflection::fromString.
REFLECTION_ENUM(CompressionType, std::uint32_t, Raw = 0, Lzma = 1, Unknown = 2);

struct file_entry {
    std::string sha1;  // 40 lower-case hex digits of the content
    bool executable = false;
    std::uint64_t size = 0;

    friend bool operator==(const file_entry&, const file_entry&) = default;
};

// The only kind of source this system makes and uses.
inline constexpr std::uint32_t download_source_kind = 2;

struct source_entry {
    std::uint32_t kind = download_source_kind;
    CompressionType compression = CompressionType::Raw;
    std::string sha1;  // of the data as served
    std::string url;
    std::uint64_t size = 0;  // of the data as served

    friend bool operator==(const source_entry&, const source_entry&) = default;
};

struct source_entry_sorting {
    bool operator()(const source_entry& a, const source_entry& b) const {
        if (a.size != b.size) return a.size < b.size;
        return a.kind < b.kind;
    }
};

}  // namespace vorpel
