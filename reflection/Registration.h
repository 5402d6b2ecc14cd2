#pragma once
// Registration: fills each type's description exactly once, under that type's own lock.
//
// `registerType<T>()` registers T and everything it is built from. Structures normally need no
// call: the first object constructed registers the structure and, field by field, the field
// types (reflection/StructField.h). A document whose root is a container (a map of vectors, say)
// must be registered before it is first read or written. Registering a type that cannot be
// described is a compile-time error.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "reflection/ContainerTypeInfo.h"
#include "reflection/EnumTypeInfo.h"
#include "reflection/StructInfo.h"
#include "reflection/TypeInfo.h"
#include "reflection/TypeTraits.h"
#include "util/StringUtils.h"

namespace reflection::detail {

template <class E>
class EnumTypeInfoImpl final : public EnumTypeInfo {
    using Info = typename GetEnumInfo<E>::Info;
    using Underlying = std::underlying_type_t<E>;

public:
    const std::string& name() const override {
        static const std::string enumName(Info::enumName());
        return enumName;
    }

    const TypeInfo& underlyingTypeInfo() const override { return TypeInfo::getMutable<Underlying>(); }

    const std::vector<EnumEntry>& entries() const override {
        static const std::vector<EnumEntry> table = [] {
            std::vector<EnumEntry> built;
            const auto& values = Info::values();
            const auto names = Info::namesInternal();
            for (std::size_t i = 0; i < names.size(); ++i) {
                built.push_back({enumeratorName(names[i]), static_cast<std::int64_t>(values[i])});
            }
            return built;
        }();
        return table;
    }

    std::string_view toString(unsigned long long value) const override {
        const E wanted = static_cast<E>(value);
        const auto& values = Info::values();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] == wanted) {
                return enumeratorName(Info::namesInternal()[i]);
            }
        }
        return "INVALID";
    }

    bool fromString(void* object, std::string_view text) const override {
        return reflection::fromString<E, util::CaseInsensitiveCompare>(text, static_cast<E*>(object));
    }
};

template <class E>
const EnumTypeInfo& _getEnumTypeInfo() {
    static const EnumTypeInfoImpl<E> info;
    return info;
}

template <class O>
const OptionalTypeInfo& _getOptionalTypeInfo() {
    using Held = typename O::value_type;
    static const OptionalTypeInfo info(
        TypeInfo::getMutable<Held>(), [](const void* o) { return static_cast<const O*>(o)->has_value(); },
        [](void* o) -> void* { return &**static_cast<O*>(o); }, [](void* o) { static_cast<O*>(o)->reset(); },
        [](void* o) { static_cast<O*>(o)->emplace(); });
    return info;
}

template <class T, bool>
const StructTypeInfo& _getStructTypeInfo() {
    static const StructTypeInfo info{&StructInfo::getMutable<T>()};
    return info;
}

// Element addresses come from the storage start and the element size, so one operation serves
// every element.
template <class V>
VectorTypeInfo::AtFn _getElementFunction() {
    return [](void* v, std::size_t index) -> void* {
        auto* start = reinterpret_cast<unsigned char*>(static_cast<V*>(v)->data());
        return start + index * sizeof(typename V::value_type);
    };
}

// std::vector<bool> has no addressable elements; the traversals handle it as a whole.
template <>
inline VectorTypeInfo::AtFn _getElementFunction<std::vector<bool>>() {
    return nullptr;
}

template <class V, bool>
const VectorTypeInfo& _getVectorTypeInfo() {
    using Element = typename V::value_type;
    static const VectorTypeInfo info{
        TypeInfo::getMutable<Element>(),
        sizeof(Element),
        [](const void* v) { return static_cast<const V*>(v)->size(); },
        _getElementFunction<V>(),
        [](void* v) {
            auto& vector = *static_cast<V*>(v);
            vector.emplace_back();
            return vector.size() - 1;
        },
        [](void* v, std::size_t count) { static_cast<V*>(v)->resize(count); },
    };
    return info;
}

template <class M, bool>
const MapTypeInfo& _getMapTypeInfo() {
    using Value = typename M::mapped_type;
    static const MapTypeInfo info{
        TypeInfo::getMutable<Value>(),
        sizeof(Value),
        [](void* m, const std::string& key) -> void* { return &static_cast<M*>(m)->find(key)->second; },
        [](void* m, const std::string& key) { static_cast<M*>(m)->try_emplace(key); },
        [](void* m, const std::string& key) { static_cast<M*>(m)->erase(key); },
        [](const void* m) {
            std::vector<std::string> keys;
            const auto& map = *static_cast<const M*>(m);
            keys.reserve(map.size());
            for (const auto& entry : map) {
                keys.push_back(entry.first);
            }
            return keys;
        },
    };
    return info;
}

template <class T>
TypeInfoVariant _variantOf() {
    if constexpr (IsEnumerator<T>) {
        return TypeInfoVariant(&_getEnumTypeInfo<T>());
    } else if constexpr (IsOptionalType<T>::value) {
        return TypeInfoVariant(&_getOptionalTypeInfo<T>());
    } else if constexpr (IsReflectedStruct<T>) {
        return TypeInfoVariant(&_getStructTypeInfo<T, true>());
    } else if constexpr (IsVectorType<T>::value) {
        return TypeInfoVariant(&_getVectorTypeInfo<T, true>());
    } else if constexpr (IsMapType<T>::value) {
        return TypeInfoVariant(&_getMapTypeInfo<T, true>());
    } else {
        return TypeInfoVariant();
    }
}

// T's own description; the types T is built from are left to RecursiveInstantiator.
template <class T>
void _registerTypeInfo() {
    requireDescribable<T>();
    _registerTypeInfo(
        TypeInfo::getMutable<T>(), [](void* storage) { ::new (storage) T(); },
        [](void* object) { static_cast<T*>(object)->~T(); },
        [](void* target, const void* source) { *static_cast<T*>(target) = *static_cast<const T*>(source); },
        [](void* target, void* source) { *static_cast<T*>(target) = std::move(*static_cast<T*>(source)); },
        sizeof(T), alignof(T), _variantOf<T>());
}

// Registers T's own description once. The flag is cleared before registering, so a registration
// that throws is not retried; `done` lets every later call return without taking the lock.
template <class T>
struct Instantiator {
    Instantiator() {
        static std::atomic<bool> done{false};
        if (done.load(std::memory_order_acquire)) {
            return;
        }
        static std::mutex mtx;
        static bool firstTime = true;
        std::lock_guard<std::mutex> lock(mtx);
        if (!firstTime) {
            return;
        }
        firstTime = false;
        _registerTypeInfo<T>();
        done.store(true, std::memory_order_release);
    }
};

// Registers T and, innermost first, everything it is built from.
template <class T>
struct RecursiveInstantiator {
    RecursiveInstantiator() {
        requireDescribable<T>();
        if constexpr (IsReflectedStruct<T>) {
            static_assert(std::is_default_constructible_v<T>, "reflection: a document structure needs a default constructor");
            Instantiator<T>();
            // Constructing one object registers every field in declaration order.
            [[maybe_unused]] T temporary;
        } else if constexpr (IsOptionalType<T>::value) {
            RecursiveInstantiator<typename T::value_type>();
            Instantiator<T>();
        } else if constexpr (IsVectorType<T>::value) {
            RecursiveInstantiator<typename T::value_type>();
            Instantiator<T>();
        } else if constexpr (IsMapType<T>::value) {
            RecursiveInstantiator<typename T::mapped_type>();
            Instantiator<T>();
        } else {
            Instantiator<T>();
        }
    }
};

}  // namespace reflection::detail

namespace reflection {

template <class T>
void registerType() {
    detail::RecursiveInstantiator<T>();
}

}  // namespace reflection
