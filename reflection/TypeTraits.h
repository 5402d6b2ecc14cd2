#pragma once
// Which kind of description a C++ type gets, decided at compile time. A type that fits none of
// the kinds cannot take part in documents; StructField and registerType reject it with a
// static_assert instead of letting it be read as nothing and written as null.

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "reflection/EnumTypeInfo.h"

namespace reflection::detail {

template <class T, class... Ts>
inline constexpr bool IsOneOf = (std::is_same_v<T, Ts> || ...);

// The host's fixed-width integers (int64_t is `long` here, size_t `unsigned long`) are primitives
// like the others.
template <class T>
inline constexpr bool IsPrimitive =
    IsOneOf<T, bool, char, signed char, unsigned char, short, unsigned short, int, unsigned int, long,
            unsigned long, long long, unsigned long long, float, double, std::string>;

template <class T>
inline constexpr bool IsEnumerator = std::is_enum_v<T> && GetEnumInfo<T>::IsEnum;

template <class T>
struct IsOptionalType : std::false_type {};
template <class T>
struct IsOptionalType<std::optional<T>> : std::true_type {};

template <class T>
struct IsVectorType : std::false_type {};
template <class T>
struct IsVectorType<std::vector<T, std::allocator<T>>> : std::true_type {};

template <class T>
struct IsMapType : std::false_type {};
template <class T>
struct IsMapType<std::map<std::string, T, std::less<std::string>, std::allocator<std::pair<const std::string, T>>>>
    : std::true_type {};

// A structure declared with REFLECTION_STRUCT names itself; a derived structure that did not
// declare itself names its base and is not taken for a reflected structure.
template <class T>
concept IsReflectedStruct = std::is_class_v<T> && requires { typename T::ReflectionSelf; } &&
                            std::is_same_v<typename T::ReflectionSelf, T>;

template <class T>
struct IsDescribable : std::bool_constant<IsPrimitive<T> || IsEnumerator<T> || IsReflectedStruct<T>> {};
template <class T>
struct IsDescribable<std::optional<T>> : IsDescribable<T> {};
template <class T>
struct IsDescribable<std::vector<T, std::allocator<T>>> : IsDescribable<T> {};
template <class T>
struct IsDescribable<std::map<std::string, T, std::less<std::string>, std::allocator<std::pair<const std::string, T>>>>
    : IsDescribable<T> {};

// Stops the build with a message naming what a document type may be built from.
template <class T>
constexpr void requireDescribable() {
    static_assert(!std::is_enum_v<T> || GetEnumInfo<T>::IsEnum,
                  "reflection: this enumeration has no name table; declare it with REFLECTION_ENUM");
    static_assert(!std::is_class_v<T> || IsDescribable<T>::value || !requires { typename T::ReflectionSelf; },
                  "reflection: this structure inherits a REFLECTION_STRUCT declaration but lacks its own");
    static_assert(IsDescribable<T>::value,
                  "reflection: this type cannot be described. Use bool, char, an integer type, float, double, "
                  "std::string, a REFLECTION_ENUM enumeration, a REFLECTION_STRUCT structure, or std::optional, "
                  "std::vector or std::map<std::string, ...> of those (no const, references or pointers)");
}

}  // namespace reflection::detail
