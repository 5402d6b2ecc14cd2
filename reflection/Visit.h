#pragma once
// Traversal: hands an object to a visitor in the form its description calls for.
//
// `pattern::visit` passes an EnumAccessor, OptionalAccessor, StructAccessor, VectorAccessor (or
// the object as `std::vector<bool>&`), MapAccessor, or, for a primitive, the object as its own
// type. Primitives are recognised by the address of their description; an object whose
// description matches none of them goes to `visitor.fallback()`.

#include <string>
#include <utility>
#include <vector>

#include "reflection/Accessors.h"
#include "reflection/TypeInfo.h"

namespace reflection::pattern {

template <class... Ts>
struct EnumeratedTypeVisitor {
    template <class Visitor>
    static decltype(auto) visit(Visitor&& visitor, void* object, const TypeInfo& type) {
        return visitFrom<Visitor, Ts...>(std::forward<Visitor>(visitor), object, type);
    }

private:
    template <class Visitor, class First, class... Rest>
    static decltype(auto) visitFrom(Visitor&& visitor, void* object, const TypeInfo& type) {
        if (&type == &TypeInfo::getMutable<First>()) {
            return std::forward<Visitor>(visitor)(*static_cast<First*>(object));
        }
        if constexpr (sizeof...(Rest) == 0) {
            return std::forward<Visitor>(visitor).fallback();
        } else {
            return visitFrom<Visitor, Rest...>(std::forward<Visitor>(visitor), object, type);
        }
    }
};

// Every primitive the layer reads and writes, in the order they are tested.
using PrimitiveVisitor =
    EnumeratedTypeVisitor<bool, char, signed char, unsigned char, short, unsigned short, int, unsigned int, long,
                          unsigned long, long long, unsigned long long, float, double, std::string>;

template <class Visitor>
decltype(auto) visit(Visitor&& visitor, void* object, const TypeInfo& type) {
    switch (type.kind()) {
        case TypeKind::Enum:
            return std::forward<Visitor>(visitor)(EnumAccessor(object, type.variant.asEnum()));
        case TypeKind::Optional:
            return std::forward<Visitor>(visitor)(OptionalAccessor(object, type.variant.asOptional()));
        case TypeKind::Struct:
            return std::forward<Visitor>(visitor)(StructAccessor(object, type.variant.asStruct()));
        case TypeKind::Vector: {
            const VectorTypeInfo& vectorInfo = type.variant.asVector();
            if (&vectorInfo.elementType == &TypeInfo::getMutable<bool>()) {
                return std::forward<Visitor>(visitor)(*static_cast<std::vector<bool>*>(object));
            }
            return std::forward<Visitor>(visitor)(VectorAccessor(object, vectorInfo));
        }
        case TypeKind::Map:
            return std::forward<Visitor>(visitor)(MapAccessor(object, type.variant.asMap()));
        case TypeKind::Primitive:
        default:
            return PrimitiveVisitor::visit(std::forward<Visitor>(visitor), object, type);
    }
}

}  // namespace reflection::pattern
