#pragma once
// Name tables of enumerations and their run-time description.
//
// An enumeration takes part in documents when it is declared with REFLECTION_ENUM at namespace
// scope:
//
//     REFLECTION_ENUM(SourceType, std::int32_t, File, Directory, Link);
//
// which declares `enum class SourceType : std::int32_t { File, Directory, Link }` together with
// its name table `SourceTypeReflectionInfo`. Enumerators may carry initialisers (`Lzma = 1`); an
// enumerator's name is its declaration cut at the first blank or "=". Names are written as
// declared, "INVALID" for a value that has no enumerator, and read back without regard to case.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "reflection/Preprocessor.h"
#include "reflection/TypeInfo.h"

namespace reflection {

struct EnumEntry {
    std::string_view name;
    std::int64_t value;
};

// The description of one enumeration; the layer's only polymorphic class.
class EnumTypeInfo {
public:
    virtual ~EnumTypeInfo() = default;
    // The enumeration's unqualified name.
    virtual const std::string& name() const = 0;
    virtual const TypeInfo& underlyingTypeInfo() const = 0;
    // Every enumerator in declaration order.
    virtual const std::vector<EnumEntry>& entries() const = 0;
    // The name of the first enumerator with this value, "INVALID" when there is none.
    virtual std::string_view toString(unsigned long long value) const = 0;
    // Stores the value of the first enumerator named `text` (ignoring case) into `object`;
    // false, with `object` untouched, when no enumerator has that name.
    virtual bool fromString(void* object, std::string_view text) const = 0;
};

namespace detail {

// An enumerator's name: its declaration up to the first blank or "=".
constexpr std::string_view enumeratorName(std::string_view declared) {
    return declared.substr(0, std::min(declared.find_first_of(" \t\n="), declared.size()));
}

// Lets `(EnumValueCapture<E>)Name = 3` evaluate to the enumerator's value inside the macro.
template <class E>
struct EnumValueCapture {
    E value;
    constexpr explicit EnumValueCapture(E e) : value(e) {}
    template <class Any>
    constexpr const EnumValueCapture& operator=(const Any&) const {
        return *this;
    }
    constexpr operator E() const { return value; }
};

// Found by argument-dependent lookup for enumerations declared with REFLECTION_ENUM.
template <class E>
concept HasReflectionInfo = std::is_enum_v<E> && requires(E e) { _reflectionEnumInfo(e); };

}  // namespace detail

// The name table of E: `Info::values()` and `Info::namesInternal()` in declaration order.
template <class E>
struct GetEnumInfo {
    static constexpr bool IsEnum = false;
};

template <detail::HasReflectionInfo E>
struct GetEnumInfo<E> {
    static constexpr bool IsEnum = true;
    using Info = decltype(_reflectionEnumInfo(E{}));
};

// The first enumerator of E whose name equals `text` under `Compare`, stored in `*out`.
template <class E, class Compare>
    requires GetEnumInfo<E>::IsEnum
bool fromString(std::string_view text, E* out) {
    using Info = typename GetEnumInfo<E>::Info;
    const auto& values = Info::values();
    const auto names = Info::namesInternal();
    Compare equal;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equal(detail::enumeratorName(names[i]), text)) {
            *out = values[i];
            return true;
        }
    }
    return false;
}

}  // namespace reflection

// Declares `enum class Name : Underlying { enumerators... }` and its name table. Use at namespace
// scope; enumerators may have initialisers.
#define REFLECTION_ENUM(Name, Underlying, ...)                                                        \
    enum class Name : Underlying { __VA_ARGS__ };                                                     \
    struct Name##ReflectionInfo {                                                                     \
        static constexpr std::string_view enumName() { return #Name; }                                \
        static const std::vector<Name>& values() {                                                    \
            static const std::vector<Name> table = [] {                                               \
                using _ReflectedEnum = Name;                                                          \
                using enum Name;                                                                      \
                return std::vector<Name>{REFLECTION_PP_FOR_EACH(REFLECTION_ENUM_VALUE_, __VA_ARGS__)}; \
            }();                                                                                      \
            return table;                                                                             \
        }                                                                                             \
        static std::span<const char* const> namesInternal() {                                         \
            static constexpr const char* names[] = {                                                  \
                REFLECTION_PP_FOR_EACH(REFLECTION_PP_STRINGIFY, __VA_ARGS__)};                        \
            return names;                                                                             \
        }                                                                                             \
    };                                                                                                \
    Name##ReflectionInfo _reflectionEnumInfo(Name)

#define REFLECTION_ENUM_VALUE_(enumerator) \
    static_cast<_ReflectedEnum>((::reflection::detail::EnumValueCapture<_ReflectedEnum>)enumerator)
