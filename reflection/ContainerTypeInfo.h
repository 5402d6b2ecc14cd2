#pragma once
// Kind descriptions of the containers: `std::optional<T>`, `std::vector<T>` and
// `std::map<std::string, T>`. Each is one static per container type (reflection/Registration.h)
// and reaches its objects only through the operations stored here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reflection/TypeInfo.h"

namespace reflection {

struct OptionalTypeInfo {
    using HasValueFn = bool (*)(const void* optional);
    using GetFn = void* (*)(void* optional);
    using ResetFn = void (*)(void* optional);
    using EmplaceFn = void (*)(void* optional);

    HasValueFn hasValue;
    GetFn get;
    ResetFn reset;
    EmplaceFn emplace;  // replaces any held value by a default-constructed one
    const TypeInfo& heldType;

    OptionalTypeInfo(const TypeInfo& held, HasValueFn hasValueFn, GetFn getFn, ResetFn resetFn, EmplaceFn emplaceFn)
        : hasValue(hasValueFn), get(getFn), reset(resetFn), emplace(emplaceFn), heldType(held) {}
};

struct VectorTypeInfo {
    using SizeFn = std::size_t (*)(const void* vector);
    using AtFn = void* (*)(void* vector, std::size_t index);
    using EmplaceBackFn = std::size_t (*)(void* vector);
    using ResizeFn = void (*)(void* vector, std::size_t count);

    const TypeInfo& elementType;
    std::uint64_t elementSize;
    SizeFn size;
    AtFn at;  // the index must be in range
    EmplaceBackFn emplaceBack;
    ResizeFn resize;
};

struct MapTypeInfo {
    using AtFn = void* (*)(void* map, const std::string& key);
    using EmplaceFn = void (*)(void* map, const std::string& key);
    using EraseFn = void (*)(void* map, const std::string& key);
    using KeysFn = std::vector<std::string> (*)(const void* map);

    const TypeInfo& valueType;
    std::uint64_t valueSize;
    AtFn at;            // the key must exist
    EmplaceFn emplace;  // an existing key keeps its value
    EraseFn erase;
    KeysFn keys;  // byte-wise ascending
};

}  // namespace reflection
