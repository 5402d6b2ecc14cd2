#pragma once
// Declaring the fields of a document structure.
//
//     struct Downloadable {
//         REFLECTION_STRUCT(Downloadable);
//         REFLECTION_FIELD(sha1, std::string);
//         REFLECTION_FIELD(size, std::uint64_t);
//         REFLECTION_FIELD(url, std::string);
//         REFLECTION_FIELD(level, std::string){"info"};   // a default value, in braces
//     };
//
// Each REFLECTION_FIELD line declares a member of type `reflection::StructField`, which holds the
// value; the member's name is the JSON member name (REFLECTION_FIELD_EX gives another name or a
// modifier). Declare one field per line: the generated helpers are named after the line.
//
// A field behaves like its value: class-type values (strings, containers, optionals, nested
// structures) are its base class, so `entry.downloads["raw"]` and `name == "x"` work as usual;
// other values convert implicitly and take assignment, and `get()` or `*field` always give the
// value itself.
//
// The first object of a structure constructed registers its fields once each, in declaration
// order, and through them the field types; a field type that cannot be described stops the build.
// A structure must not contain itself, directly or through a container.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "reflection/Preprocessor.h"
#include "reflection/Registration.h"
#include "reflection/StructInfo.h"
#include "reflection/TypeInfo.h"
#include "reflection/TypeTraits.h"

namespace reflection {

namespace detail {

inline void noModifiers(FieldInfo&) {}

struct AliasModifier {
    std::string alias;
    void operator()(FieldInfo& field) const { field.aliasName = alias; }
};

// Holds a value that cannot be a base class (numbers, enumerations, final classes).
template <class F>
class ValueHolder {
public:
    ValueHolder() : value_() {}
    template <class... A>
    explicit ValueHolder(A&&... args) : value_{std::forward<A>(args)...} {}

    operator F&() noexcept { return value_; }
    operator const F&() const noexcept { return value_; }
    ValueHolder& operator=(const F& value) {
        value_ = value;
        return *this;
    }
    ValueHolder& operator=(F&& value) {
        value_ = std::move(value);
        return *this;
    }

    F& get() noexcept { return value_; }
    const F& get() const noexcept { return value_; }

    template <class V>
        requires std::is_arithmetic_v<F>
    ValueHolder& operator+=(const V& v) {
        value_ += v;
        return *this;
    }
    template <class V>
        requires std::is_arithmetic_v<F>
    ValueHolder& operator-=(const V& v) {
        value_ -= v;
        return *this;
    }
    ValueHolder& operator++()
        requires std::is_arithmetic_v<F> && (!std::is_same_v<F, bool>)
    {
        ++value_;
        return *this;
    }
    ValueHolder& operator--()
        requires std::is_arithmetic_v<F> && (!std::is_same_v<F, bool>)
    {
        --value_;
        return *this;
    }

private:
    F value_;
};

// Class-type values are the field's base, so the field offers their whole interface.
template <class F>
class ValueBase : public F {
public:
    ValueBase() : F() {}
    template <class... A>
    explicit ValueBase(A&&... args) : F{std::forward<A>(args)...} {}
    using F::operator=;

    F& get() noexcept { return *this; }
    const F& get() const noexcept { return *this; }
};

template <class F>
using FieldStorage = std::conditional_t<std::is_class_v<F> && !std::is_final_v<F>, ValueBase<F>, ValueHolder<F>>;

template <class Owner, class F>
void _registerStructField(unsigned offset, std::string_view name, void (*modifier)(FieldInfo&)) {
    Instantiator<Owner>();
    StructInfo& structInfo = StructInfo::getMutable<Owner>();
    FieldInfo& field = _createFieldInfo(structInfo, name, TypeInfo::getMutable<F>(), offset);
    modifier(field);
    _registerFieldInfo(field, structInfo);
    RecursiveInstantiator<F>();
}

}  // namespace detail

namespace modifiers {

inline void allowLegacyNames(FieldInfo& field) { field.allowLegacyNames = true; }

inline detail::AliasModifier addAliasName(std::string alias) { return detail::AliasModifier{std::move(alias)}; }

}  // namespace modifiers

template <class Owner, class F, std::size_t (*offsetFn)(), std::string_view (*nameFn)(),
          void (*modifier)(FieldInfo&) = &detail::noModifiers>
class StructField : public detail::FieldStorage<F> {
    using Storage = detail::FieldStorage<F>;

public:
    static_assert((detail::requireDescribable<F>(), true));

    StructField() : Storage() { ensureFieldRegistered(); }

    // `REFLECTION_FIELD(...){args}`: the value is brace-initialised from the arguments.
    template <class... A>
        requires(sizeof...(A) > 0 && !(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, StructField> && ...)) &&
                 requires(A&&... args) { F{std::forward<A>(args)...}; })
    explicit StructField(A&&... args) : Storage(std::forward<A>(args)...) {
        ensureFieldRegistered();
    }

    // Copies and moves carry the value only.
    StructField(const StructField&) = default;
    StructField(StructField&&) = default;
    StructField& operator=(const StructField&) = default;
    StructField& operator=(StructField&&) = default;

    StructField& operator=(const F& value) {
        this->get() = value;
        return *this;
    }
    StructField& operator=(F&& value) {
        this->get() = std::move(value);
        return *this;
    }
    // Whatever else the value accepts.
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, StructField> && std::is_assignable_v<F&, U &&>)
    StructField& operator=(U&& value) {
        this->get() = std::forward<U>(value);
        return *this;
    }

    F& operator*() noexcept { return this->get(); }
    const F& operator*() const noexcept { return this->get(); }

    // Registers the field once; afterwards a single atomic load.
    static void ensureFieldRegistered() {
        static std::atomic<bool> completed{false};
        if (completed.load(std::memory_order_acquire)) {
            return;
        }
        static std::mutex mtx;
        static bool added = false;
        std::lock_guard<std::mutex> lock(mtx);
        if (added) {
            return;
        }
        added = true;
        detail::_registerStructField<Owner, F>(static_cast<unsigned>(offsetFn()), nameFn(), modifier);
        completed.store(true, std::memory_order_release);
    }
};

}  // namespace reflection

// Opens the field list of structure `Type` (first line of its body).
#define REFLECTION_STRUCT(Type) using ReflectionSelf = Type

// One field: its member name is its JSON name.
#define REFLECTION_FIELD(member, ...) REFLECTION_FIELD_EX(member, #member, ::reflection::detail::noModifiers, __VA_ARGS__)

// One field with an explicit JSON name and a modifier (a callable taking FieldInfo&, for example
// `::reflection::modifiers::addAliasName("SHA1")`).
#define REFLECTION_FIELD_EX(member, jsonName, modifierExpr, ...)                                                  \
    static std::size_t REFLECTION_PP_CAT(_reflectionOffset_, __LINE__)() noexcept {                               \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return offsetof( \
            ReflectionSelf, member);                                                                              \
        _Pragma("GCC diagnostic pop")                                                                             \
    }                                                                                                             \
    static std::string_view REFLECTION_PP_CAT(_reflectionName_, __LINE__)() noexcept { return jsonName; }        \
    static void REFLECTION_PP_CAT(_reflectionModifier_, __LINE__)(::reflection::FieldInfo & field) {             \
        (modifierExpr)(field);                                                                                    \
    }                                                                                                             \
    ::reflection::StructField<ReflectionSelf, __VA_ARGS__, &ReflectionSelf::REFLECTION_PP_CAT(_reflectionOffset_, __LINE__), \
                              &ReflectionSelf::REFLECTION_PP_CAT(_reflectionName_, __LINE__),                     \
                              &ReflectionSelf::REFLECTION_PP_CAT(_reflectionModifier_, __LINE__)>                 \
        member
