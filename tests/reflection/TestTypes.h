/*
 * Declares enums and structs through the reflection macros, which take each name and type as macro
 * arguments, so a type's description sits next to its declaration. The types build on one another:
 * SourceEntry holds Downloadable and SourceType, and Containers nests all three in vectors and
 * maps, so the order of declaration matters. Braces after a field macro give that member its
 * default value.
 */
#pragma once
// Document types shared by the reflection tests: one of every kind, every integer width.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reflection/Reflection.h"

namespace reflection_test {

REFLECTION_ENUM(SourceType, std::int32_t, File, Directory, Link);
// The values leave a gap from 2 to 6, and the last entry has no blanks around its equals sign, so
// the macro meets both spellings.
REFLECTION_ENUM(Compression, std::uint32_t, Raw = 0, Lzma = 1, Unknown=7);
REFLECTION_ENUM(Tiny, signed char, Low = -1, High = 1);
REFLECTION_ENUM(Byte, unsigned char, Zero = 0, Full = 255);

struct Downloadable {
    REFLECTION_STRUCT(Downloadable);
    REFLECTION_FIELD(sha1, std::string);
    REFLECTION_FIELD(size, std::uint64_t);
    REFLECTION_FIELD(url, std::string);
};

struct SourceEntry {
    REFLECTION_STRUCT(SourceEntry);
    REFLECTION_FIELD(downloads, std::map<std::string, Downloadable>);
    REFLECTION_FIELD(target, std::optional<std::string>);
    REFLECTION_FIELD(executable, bool);
    REFLECTION_FIELD(type, SourceType){SourceType::File};
};

struct Numbers {
    REFLECTION_STRUCT(Numbers);
    // char, signed char and unsigned char are three distinct types in C++, so each needs a field
    // of its own.
    REFLECTION_FIELD(c, char);
    REFLECTION_FIELD(sc, signed char);
    REFLECTION_FIELD(uc, unsigned char);
    REFLECTION_FIELD(s, short);
    REFLECTION_FIELD(us, unsigned short);
    REFLECTION_FIELD(i, int);
    REFLECTION_FIELD(u, unsigned int);
    REFLECTION_FIELD(l, long);
    REFLECTION_FIELD(ul, unsigned long);
    REFLECTION_FIELD(ll, long long);
    REFLECTION_FIELD(ull, unsigned long long);
    // The fixed-width names are aliases of integer types such as those above, so they must not
    // need separate handling.
    REFLECTION_FIELD(i64, std::int64_t);
    REFLECTION_FIELD(u64, std::uint64_t);
    REFLECTION_FIELD(sz, std::size_t);
    REFLECTION_FIELD(f, float);
    REFLECTION_FIELD(d, double);
    REFLECTION_FIELD(b, bool);
};

struct Containers {
    REFLECTION_STRUCT(Containers);
    REFLECTION_FIELD(names, std::vector<std::string>);
    REFLECTION_FIELD(grid, std::vector<std::vector<int>>);
    REFLECTION_FIELD(flags, std::vector<bool>);
    REFLECTION_FIELD(extra, std::map<std::string, std::string>);
    REFLECTION_FIELD(entries, std::vector<SourceEntry>);
    REFLECTION_FIELD(byName, std::map<std::string, std::vector<Downloadable>>);
    REFLECTION_FIELD(maybeCount, std::optional<int>);
    REFLECTION_FIELD(kinds, std::vector<SourceType>);
};

struct Aliased {
    REFLECTION_STRUCT(Aliased);
    // The alias "digest" is also the name of the next field, so one document key could mean either
    // member.
    REFLECTION_FIELD_EX(hash, "hash", ::reflection::modifiers::addAliasName("digest"), std::string);
    REFLECTION_FIELD(digest, std::string);
    REFLECTION_FIELD_EX(label, "display-name", ::reflection::modifiers::allowLegacyNames, std::string);
};

struct WithDefaults {
    REFLECTION_STRUCT(WithDefaults);
    REFLECTION_FIELD(level, std::string){"info"};
    REFLECTION_FIELD(count, int){5};
    REFLECTION_FIELD(tags, std::vector<std::string>){"a", "b"};
};

}  // namespace reflection_test
