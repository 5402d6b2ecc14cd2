#include "reflection/StructInfo.h"

namespace reflection {

const FieldInfo* StructInfo::findField(std::string_view name) const {
    const auto found = fieldsByName.find(std::string(name));
    if (found == fieldsByName.end() || found->second.empty()) {
        return nullptr;
    }
    return &fields[found->second.front().index];
}

namespace detail {

FieldInfo& _createFieldInfo(StructInfo& structInfo, std::string_view name, const TypeInfo& type,
                            unsigned offset) {
    FieldInfo& field = structInfo.fields.emplace_back();
    field.name = std::string(name);
    field.type = &type;
    field.offset = offset;
    return field;
}

void _registerFieldInfo(FieldInfo& field, StructInfo& structInfo) {
    const auto index = static_cast<std::uint64_t>(&field - structInfo.fields.data());
    auto& byName = structInfo.fieldsByName[field.name];
    byName.insert(byName.begin(), StructInfo::FieldEntry{index, false});
    if (!field.aliasName.empty()) {
        structInfo.fieldsByName[field.aliasName].push_back(StructInfo::FieldEntry{index, true});
    }
}

}  // namespace detail

void _registerSuperclass(StructInfo& derived, const StructInfo& base) { derived.superclass = &base; }

}  // namespace reflection
