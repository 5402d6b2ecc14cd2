#pragma once
// The description of a structure: its registered fields in declaration order and the
// case-insensitive index of their JSON names.
//
// Fields are appended once each, by the first construction of an object of the structure
// (reflection/StructField.h); indexes into `fields` never change. A field's own name is entered
// at the front of its list in `fieldsByName` and an alias at the back, so a name always wins over
// an alias spelled the same way; the reader uses only the first entry of a list.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "reflection/TypeInfo.h"
#include "util/StringUtils.h"

namespace reflection {

struct FieldInfo {
    std::string name;       // the JSON member name exactly as declared
    std::string aliasName;  // a second name accepted when reading; empty for none
    bool allowLegacyNames = false;
    const TypeInfo* type = nullptr;
    std::uint32_t offset = 0;  // from the start of the owning object
};

struct StructInfo {
    struct FieldEntry {
        std::uint64_t index = 0;
        bool isAlias = false;
    };

    using FromStringFn = std::function<bool(void* object, const std::string& text)>;
    using Preprocessor = std::function<void(Json::Value& value)>;

    std::vector<FieldInfo> fields;
    const StructInfo* superclass = nullptr;
    FromStringFn fromString;
    std::vector<Preprocessor> preprocessors;
    std::map<std::string, std::vector<FieldEntry>, util::CaseInsensitiveLess> fieldsByName;

    // The first entry of every key of `fieldsByName`, kept beside it for the reader: a short scan
    // that compares lengths first beats walking the ordered map for a handful of fields.
    struct NameLookup {
        std::string name;
        FieldEntry entry;
    };
    std::vector<NameLookup> lookup;

    StructInfo() = default;
    StructInfo(const StructInfo&) = delete;
    StructInfo& operator=(const StructInfo&) = delete;

    // The one description of structure T, empty until its fields register.
    template <class T>
    static StructInfo& getMutable() {
        static StructInfo info;
        return info;
    }

    // The entry that `name` selects here (ignoring case): the first of its key's list, or null.
    const FieldEntry* findEntry(std::string_view name) const;
    // The field that `name` selects here (ignoring case), or null.
    const FieldInfo* findField(std::string_view name) const;
};

// The kind description of a structure: a pointer to its StructInfo.
struct StructTypeInfo {
    const StructInfo* structInfo = nullptr;
};

// The opaque object type that whole-document helpers take.
struct ReflectedStruct;

namespace detail {

FieldInfo& _createFieldInfo(StructInfo& structInfo, std::string_view name, const TypeInfo& type,
                            unsigned offset);
void _registerFieldInfo(FieldInfo& field, StructInfo& structInfo);

}  // namespace detail

void _registerSuperclass(StructInfo& derived, const StructInfo& base);

}  // namespace reflection
