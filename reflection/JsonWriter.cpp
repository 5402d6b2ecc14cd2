/*
 * Builds a Json::Value from an object known only by its address and type description.
 * pattern::visit hands ToJson an accessor or plain value, and the container overloads call visit
 * again on their contents, so recursion follows the type description. A null result means "nothing
 * to write": structures and maps drop it, while arrays keep it.
 */
#include <string>
#include <type_traits>
#include <vector>

#include "reflection/Json.h"
#include "reflection/Visit.h"

namespace reflection::json {

namespace {

// field.offset counts bytes, hence the cast to unsigned char before adding.
unsigned char* addressOf(void* object, const FieldInfo& field) {
    return static_cast<unsigned char*>(object) + field.offset;
}

struct ToJson {
    Json::Value operator()(const EnumAccessor& accessor) const { return Json::Value(accessor.toString()); }

    Json::Value operator()(const OptionalAccessor& accessor) const {
        if (!accessor) {
            return Json::Value();
        }
        return pattern::visit(*this, *accessor, accessor.getHeldTypeInfo());
    }

    Json::Value operator()(const StructAccessor& accessor) const {
        // Starting as an object makes a structure with nothing to write come out as {} rather than
        // null.
        Json::Value result(Json::objectValue);
        for (const StructInfo* info = &accessor.info(); info; info = info->superclass) {
            for (const FieldInfo& field : info->fields) {
                Json::Value member = pattern::visit(*this, addressOf(accessor.data(), field), *field.type);
                // An empty optional arrives here as null, so its member name is absent from the
                // output.
                if (!member.isNull()) {
                    result[field.name] = std::move(member);
                }
            }
        }
        return result;
    }

    Json::Value operator()(const VectorAccessor& accessor) const {
        Json::Value result(Json::arrayValue);
        const std::size_t count = accessor.size();
        const TypeInfo& elementType = accessor.getElementTypeInfo();
        for (std::size_t i = 0; i < count; ++i) {
            // Nulls stay, because dropping one would shift later elements: 1, empty, 3 becomes
            // [1,null,3].
            result.append(pattern::visit(*this, accessor[i], elementType));
        }
        return result;
    }

    // Takes the whole vector, since its packed elements have no addresses to visit.
    Json::Value operator()(const std::vector<bool>& vector) const {
        Json::Value result(Json::arrayValue);
        for (const bool element : vector) {
            result.append(Json::Value(element));
        }
        return result;
    }

    Json::Value operator()(const MapAccessor& accessor) const {
        // Stays null until the first entry is stored, so an empty map held in a structure is
        // omitted.
        Json::Value result;
        const TypeInfo& valueType = accessor.getElementTypeInfo();
        for (const std::string& key : accessor.keys()) {
            Json::Value entry = pattern::visit(*this, accessor[key], valueType);
            if (!entry.isNull()) {
                result[key] = std::move(entry);
            }
        }
        return result;
    }

    template <class T>
    Json::Value operator()(const T& value) const {
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
            return Json::Value(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            return Json::Value(static_cast<double>(value));
        } else if constexpr (std::is_signed_v<T> && sizeof(T) <= sizeof(int)) {
            return Json::Value(static_cast<Json::Int>(value));
        } else if constexpr (std::is_unsigned_v<T> && sizeof(T) < sizeof(int)) {
            // Unsigned types narrower than int fit in it without loss; an 8-bit 200 stays 200.
            return Json::Value(static_cast<Json::Int>(value));
        } else if constexpr (std::is_same_v<T, unsigned int>) {
            return Json::Value(static_cast<Json::UInt>(value));
        } else if constexpr (std::is_signed_v<T>) {
            return Json::Value(static_cast<Json::Int64>(value));
        } else {
            // Only unsigned types wider than unsigned int get here; the explicit cast picks one
            // Json::Value constructor.
            return Json::Value(static_cast<Json::UInt64>(value));
        }
    }

    Json::Value fallback() const { return Json::Value(); }
};

}  // namespace

// The pointer carries no type of its own, so type must describe the object it points to.
Json::Value serialize(const TypeInfo& type, const void* object) {
    // The walk only reads; the traversal takes one pointer type for both directions.
    return pattern::visit(ToJson{}, const_cast<void*>(object), type);
}

}  // namespace reflection::json
