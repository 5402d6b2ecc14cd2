#pragma once
// The reflection layer: document structures declared field by field, read from and written to
// JSON strictly.
//
//     #include "reflection/Reflection.h"
//
//     REFLECTION_ENUM(SourceType, std::int32_t, File, Directory, Link);
//
//     struct Downloadable {
//         REFLECTION_STRUCT(Downloadable);
//         REFLECTION_FIELD(sha1, std::string);
//         REFLECTION_FIELD(size, std::uint64_t);
//         REFLECTION_FIELD(url, std::string);
//     };
//
//     struct SourceEntry {
//         REFLECTION_STRUCT(SourceEntry);
//         REFLECTION_FIELD(downloads, std::map<std::string, Downloadable>);
//         REFLECTION_FIELD(target, std::optional<std::string>);
//         REFLECTION_FIELD(executable, bool);
//         REFLECTION_FIELD(type, SourceType){SourceType::File};
//     };
//
//     // Reading: errors are collected, located, never thrown.
//     reflection::json::ParseRootContext context("ProductManifest.json");
//     SourceEntry entry;
//     reflection::json::fromString(entry, text, context);
//     if (context.hasErrors()) { /* each (location, message) in context.getErrors() */ }
//
//     // Writing:
//     Json::Value value = reflection::json::serialize(entry);
//
// Fields behave like their values (`entry.downloads["raw"].size`, `entry.type == SourceType::Link`,
// `*entry.executable`). Field types are bool, char, the integer types (int64_t and size_t
// included), float, double, std::string, REFLECTION_ENUM enumerations, REFLECTION_STRUCT
// structures and std::optional, std::vector and std::map<std::string, ...> of those; any other
// type is a compile-time error. Member names are matched without regard to case when reading.

#include "reflection/Accessors.h"
#include "reflection/ContainerTypeInfo.h"
#include "reflection/EnumTypeInfo.h"
#include "reflection/Json.h"
#include "reflection/JsonParseContext.h"
#include "reflection/Registration.h"
#include "reflection/StructField.h"
#include "reflection/StructInfo.h"
#include "reflection/TypeInfo.h"
#include "reflection/Visit.h"
