#pragma once
// Accessors pair an object's address with its kind description; the traversals touch objects
// only through them. An accessor does not own the object and is valid while the object is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reflection/ContainerTypeInfo.h"
#include "reflection/EnumTypeInfo.h"
#include "reflection/StructInfo.h"
#include "reflection/TypeInfo.h"

namespace reflection {

class EnumAccessor {
public:
    EnumAccessor(void* object, const EnumTypeInfo& info);

    // The stored value widened to 64 bits (sign-extended for signed underlying types).
    std::uint64_t read() const;
    // Stores the value truncated to the underlying type.
    void write(unsigned long long value) const;
    void* data() const { return object_; }
    const EnumTypeInfo& info() const { return info_; }
    std::string toString() const;
    bool fromString(const std::string& text) const;

private:
    void* object_;
    const EnumTypeInfo& info_;
    const TypeInfo& underlying_;
};

class StructAccessor {
public:
    StructAccessor(void* object, const StructTypeInfo& info) : object_(object), info_(info) {}

    const StructInfo& info() const { return *info_.structInfo; }
    void* data() const { return object_; }
    bool hasFromString() const { return static_cast<bool>(info_.structInfo->fromString); }
    // Only when hasFromString().
    bool fromString(const std::string& text) const { return info_.structInfo->fromString(object_, text); }

private:
    void* object_;
    const StructTypeInfo& info_;
};

class VectorAccessor {
public:
    VectorAccessor(void* object, const VectorTypeInfo& info) : object_(object), info_(info) {}

    std::size_t size() const { return info_.size(object_); }
    void* operator[](std::size_t index) const { return info_.at(object_, index); }
    void resize(std::size_t count) const { info_.resize(object_, count); }
    std::size_t emplaceBack() const { return info_.emplaceBack(object_); }
    const TypeInfo& getElementTypeInfo() const { return info_.elementType; }

private:
    void* object_;
    const VectorTypeInfo& info_;
};

class MapAccessor {
public:
    MapAccessor(void* object, const MapTypeInfo& info) : object_(object), info_(info) {}

    std::vector<std::string> keys() const { return info_.keys(object_); }
    void emplace(const std::string& key) const { info_.emplace(object_, key); }
    void erase(const std::string& key) const { info_.erase(object_, key); }
    // The key must exist.
    void* operator[](const std::string& key) const { return info_.at(object_, key); }
    const TypeInfo& getElementTypeInfo() const { return info_.valueType; }

private:
    void* object_;
    const MapTypeInfo& info_;
};

class OptionalAccessor {
public:
    OptionalAccessor(void* object, const OptionalTypeInfo& info) : object_(object), info_(info) {}

    explicit operator bool() const { return info_.hasValue(object_); }
    // Only when the optional holds a value.
    void* operator*() const { return info_.get(object_); }
    void emplace() const { info_.emplace(object_); }
    const OptionalAccessor& operator=(std::nullopt_t) const {
        info_.reset(object_);
        return *this;
    }
    const TypeInfo& getHeldTypeInfo() const { return info_.heldType; }

private:
    void* object_;
    const OptionalTypeInfo& info_;
};

}  // namespace reflection
