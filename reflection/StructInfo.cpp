/*
 * Builds and searches the name index of a structure. A new field is appended first and filed under
 * its name and alias only in a second step, which also rebuilds `lookup`, the flat list that
 * searches scan.
 */
#include "reflection/StructInfo.h"

namespace reflection {

const StructInfo::FieldEntry* StructInfo::findEntry(std::string_view name) const {
    const util::CaseInsensitiveCompare equal;
    for (const NameLookup& candidate : lookup) {
        // Same length and first bytes equal once the ASCII case bit is ignored: a cheap necessary
        // condition before the real comparison.
        if (candidate.name.size() == name.size() &&
            (name.empty() || ((candidate.name[0] ^ name[0]) & ~0x20) == 0) && equal(candidate.name, name)) {
            return &candidate.entry;
        }
    }
    return nullptr;
}

const FieldInfo* StructInfo::findField(std::string_view name) const {
    const FieldEntry* entry = findEntry(name);
    return entry ? &fields[entry->index] : nullptr;
}

namespace detail {

FieldInfo& _createFieldInfo(StructInfo& structInfo, std::string_view name, const TypeInfo& type,
                            unsigned offset) {
    // The reference holds only until the next field is appended, since the vector may then move
    // its elements.
    FieldInfo& field = structInfo.fields.emplace_back();
    field.name = std::string(name);
    field.type = &type;
    field.offset = offset;
    return field;
}

void _registerFieldInfo(FieldInfo& field, StructInfo& structInfo) {
    // Pointer subtraction gives the index, so `field` must be an element of `structInfo.fields`,
    // not a copy.
    const auto index = static_cast<std::uint64_t>(&field - structInfo.fields.data());
    auto& byName = structInfo.fieldsByName[field.name];
    byName.insert(byName.begin(), StructInfo::FieldEntry{index, false});
    if (!field.aliasName.empty()) {
        structInfo.fieldsByName[field.aliasName].push_back(StructInfo::FieldEntry{index, true});
    }
    // Rebuilt whole because a front insertion can change an existing key's winner; pointers from
    // earlier `findEntry` calls become invalid.
    structInfo.lookup.clear();
    for (const auto& [name, entries] : structInfo.fieldsByName) {
        structInfo.lookup.push_back({name, entries.front()});
    }
}

}  // namespace detail

void _registerSuperclass(StructInfo& derived, const StructInfo& base) { derived.superclass = &base; }

}  // namespace reflection
