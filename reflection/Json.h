#pragma once
// Registered objects to and from JSON values, and JSON text to values.
//
// Writing: structures become objects with one member per field that is not null (empty optionals
// and empty maps are left out), vectors arrays, maps objects, enumerations their names, numbers
// and strings themselves. Reading is strict and never throws: unknown keys, fields given twice,
// wrong JSON types, numbers out of range and unknown enumeration names are stored as located
// errors in the context while reading goes on; members the document does not name keep their
// values. The target is changed in place as far as reading got, so a caller that rejects a
// document with errors discards the object.
//
// The templates taking a T register T first; the forms taking a TypeInfo expect a registered
// description (an unregistered one is read as nothing and written as null).

#include <string_view>

#include <json/value.h>

#include "reflection/JsonParseContext.h"
#include "reflection/Registration.h"
#include "reflection/StructInfo.h"
#include "reflection/TypeInfo.h"

namespace reflection::json {

Json::Value serialize(const TypeInfo& type, const void* object);

void deserialize(const TypeInfo& type, void* object, Json::Value& value, ParseContext& context);

// Parses text with jsoncpp's default reader settings (not its strict mode) plus duplicate keys
// rejected. They accept more than plain JSON: comments (// and /* */), a trailing comma after the
// last member or element, a leading UTF-8 byte order mark, any value as the root, and text after
// the first complete value, which is ignored. They refuse single quotes, numeric keys, NaN and
// infinities, a key given twice in one object, and nesting deeper than 1000 levels. A failure is
// stored as one error at the context's location and the returned value is what had been read up
// to it.
Json::Value valueFromString(std::string_view text, ParseContext& context);

// valueFromString followed by deserialize.
void fromString(ReflectedStruct& object, const TypeInfo& type, std::string_view text, ParseContext& context);

template <class T>
Json::Value serialize(const T& object) {
    registerType<T>();
    return serialize(TypeInfo::get<T>(), &object);
}

template <class T>
void deserialize(T& object, Json::Value& value, ParseContext& context) {
    registerType<T>();
    deserialize(TypeInfo::get<T>(), &object, value, context);
}

template <class T>
void fromString(T& object, std::string_view text, ParseContext& context) {
    registerType<T>();
    Json::Value value = valueFromString(text, context);
    deserialize(TypeInfo::get<T>(), &object, value, context);
}

}  // namespace reflection::json
