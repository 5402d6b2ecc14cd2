#pragma once
// The run-time description of one type that takes part in JSON documents.
//
// Every type has exactly one `TypeInfo`, reached through `TypeInfo::getMutable<T>()`; its address
// is the identity of the type, so two descriptions name the same type exactly when they are the
// same object. A description exists (empty: no operations, kind Primitive, size 0) from its first
// mention and is filled once by the type's registration (reflection/Registration.h). Descriptions
// live until process exit and are read without locking once registered.

#include <cstdint>
#include <type_traits>

namespace reflection {

// The numbering is fixed: the traversals switch on it.
enum class TypeKind : std::uint32_t {
    Primitive = 0,
    Enum = 1,
    Optional = 2,
    Struct = 3,
    Vector = 4,
    Map = 5,
};

class EnumTypeInfo;
struct OptionalTypeInfo;
struct StructTypeInfo;
struct VectorTypeInfo;
struct MapTypeInfo;

// The kind of a type and its kind-specific description. Built from a typed pointer, it takes the
// pointer's kind, or Primitive when the pointer is null.
struct TypeInfoVariant {
    std::uint32_t kind = static_cast<std::uint32_t>(TypeKind::Primitive);
    const void* info = nullptr;

    TypeInfoVariant() = default;
    explicit TypeInfoVariant(const EnumTypeInfo* enumInfo) { set(TypeKind::Enum, enumInfo); }
    explicit TypeInfoVariant(const OptionalTypeInfo* optionalInfo) { set(TypeKind::Optional, optionalInfo); }
    explicit TypeInfoVariant(const StructTypeInfo* structInfo) { set(TypeKind::Struct, structInfo); }
    explicit TypeInfoVariant(const VectorTypeInfo* vectorInfo) { set(TypeKind::Vector, vectorInfo); }
    explicit TypeInfoVariant(const MapTypeInfo* mapInfo) { set(TypeKind::Map, mapInfo); }

    TypeKind getKind() const { return static_cast<TypeKind>(kind); }

    // The description for the kind; only meaningful when `getKind()` says so.
    const EnumTypeInfo& asEnum() const { return *static_cast<const EnumTypeInfo*>(info); }
    const OptionalTypeInfo& asOptional() const { return *static_cast<const OptionalTypeInfo*>(info); }
    const StructTypeInfo& asStruct() const { return *static_cast<const StructTypeInfo*>(info); }
    const VectorTypeInfo& asVector() const { return *static_cast<const VectorTypeInfo*>(info); }
    const MapTypeInfo& asMap() const { return *static_cast<const MapTypeInfo*>(info); }

private:
    void set(TypeKind k, const void* p) {
        kind = static_cast<std::uint32_t>(p ? k : TypeKind::Primitive);
        info = p;
    }
};

struct TypeInfo {
    using ConstructFn = void (*)(void* storage);
    using DestroyFn = void (*)(void* object);
    using CopyAssignFn = void (*)(void* target, const void* source);
    using MoveAssignFn = void (*)(void* target, void* source);

    ConstructFn construct = nullptr;
    DestroyFn destroy = nullptr;
    CopyAssignFn copyAssign = nullptr;
    MoveAssignFn moveAssign = nullptr;
    TypeInfoVariant variant;
    std::uint32_t size = 0;
    std::uint32_t alignment = 0;

    TypeInfo() = default;
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    // The one description of T (cv-qualifiers and references do not make a different type).
    template <class T>
    static TypeInfo& getMutable() {
        using Bare = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<Bare, T>) {
            static TypeInfo info;
            return info;
        } else {
            return getMutable<Bare>();
        }
    }

    template <class T>
    static const TypeInfo& get() {
        return getMutable<T>();
    }

    TypeKind kind() const { return variant.getKind(); }
};

namespace detail {

// Fills a description in one step; the templates of reflection/Registration.h call it.
void _registerTypeInfo(TypeInfo& target, TypeInfo::ConstructFn construct, TypeInfo::DestroyFn destroy,
                       TypeInfo::CopyAssignFn copyAssign, TypeInfo::MoveAssignFn moveAssign, unsigned size,
                       unsigned alignment, const TypeInfoVariant& variant);

}  // namespace detail
}  // namespace reflection
