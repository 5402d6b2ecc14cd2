/*
 * Checks the descriptions kept for types: which types can have one, what registering a type or
 * constructing a declared struct records, and how untyped accessors use them to read and change
 * real objects. A type has one description, shared by the tests in a run, so identity is checked
 * by comparing addresses. Tests therefore register a type or build an object before they look
 * anything up, and the types used for empty or first-time states must not be touched elsewhere.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <set>
#include <thread>
#include <vector>

#include "TestTypes.h"
#include "util/StringUtils.h"

namespace reflection_test {
namespace {

using reflection::StructInfo;
using reflection::TypeInfo;
using reflection::TypeKind;

// Must stay unregistered in the whole test program, because one registration would fill the shared
// description that is expected to be empty.
struct NeverRegistered {
    int x = 0;
};

// Its only member could be described, but the struct carries no REFLECTION_STRUCT, and that alone
// rules it out.
struct NotDeclared {
    int x = 0;
};

// Inherits a declaration without making its own. The base's must not count, since a description of
// Downloadable would not cover what a derived type adds.
struct DerivedWithoutDeclaration : Downloadable {};

enum class NoTable { A, B };

// What the layer can describe is decided at compile time.
static_assert(reflection::detail::IsDescribable<long>::value);
static_assert(reflection::detail::IsDescribable<std::size_t>::value);
// The check follows the nesting down through map, vector and optional to the enum. One unsuitable
// type at the bottom spoils the whole chain, as the vector of NoTable shows below.
static_assert(reflection::detail::IsDescribable<std::map<std::string, std::vector<std::optional<SourceType>>>>::value);
static_assert(reflection::detail::IsDescribable<Containers>::value);
static_assert(!reflection::detail::IsDescribable<int*>::value);
static_assert(!reflection::detail::IsDescribable<const int>::value);
static_assert(!reflection::detail::IsDescribable<std::list<int>>::value);
// The key is what rules this out: int is fine as a value, but not as a map key.
static_assert(!reflection::detail::IsDescribable<std::map<int, int>>::value);
static_assert(!reflection::detail::IsDescribable<std::vector<NoTable>>::value);
static_assert(!reflection::detail::IsDescribable<NotDeclared>::value);
static_assert(!reflection::detail::IsDescribable<DerivedWithoutDeclaration>::value);
static_assert(!reflection::detail::IsDescribable<char16_t>::value);

std::vector<std::string> fieldNames(const StructInfo& info) {
    std::vector<std::string> names;
    for (const auto& field : info.fields) {
        names.push_back(field.name);
    }
    return names;
}

TEST(TypeInfo, UnregisteredTypeHasOneEmptyDescription) {
    const TypeInfo& first = TypeInfo::getMutable<NeverRegistered>();
    EXPECT_EQ(&first, &TypeInfo::getMutable<NeverRegistered>());
    // Const and reference are stripped before the lookup, so both spellings reach the same
    // description.
    EXPECT_EQ(&first, &TypeInfo::getMutable<const NeverRegistered&>());
    // Primitive is also the kind of an empty description, so kind() alone does not tell whether a
    // type was registered. The zero size and the null operations do.
    EXPECT_EQ(first.kind(), TypeKind::Primitive);
    EXPECT_EQ(first.variant.info, nullptr);
    EXPECT_EQ(first.size, 0u);
    EXPECT_EQ(first.alignment, 0u);
    EXPECT_EQ(first.construct, nullptr);
    EXPECT_EQ(first.destroy, nullptr);
    EXPECT_EQ(first.copyAssign, nullptr);
    EXPECT_EQ(first.moveAssign, nullptr);
    EXPECT_TRUE(StructInfo::getMutable<NeverRegistered>().fields.empty());
}

TEST(TypeInfo, RegistrationDescribesEveryKind) {
    // Registering a struct also registers the types of its fields, nested ones included. The
    // lookups below rely on that for the optional, the vectors and the map.
    reflection::registerType<Containers>();
    reflection::registerType<SourceEntry>();

    const TypeInfo& optional = TypeInfo::get<std::optional<std::string>>();
    ASSERT_EQ(optional.kind(), TypeKind::Optional);
    EXPECT_EQ(&optional.variant.asOptional().heldType, &TypeInfo::get<std::string>());

    const TypeInfo& nested = TypeInfo::get<std::vector<std::vector<int>>>();
    ASSERT_EQ(nested.kind(), TypeKind::Vector);
    const auto& inner = nested.variant.asVector().elementType;
    EXPECT_EQ(&inner, &TypeInfo::get<std::vector<int>>());
    EXPECT_EQ(inner.kind(), TypeKind::Vector);
    EXPECT_EQ(nested.variant.asVector().elementSize, sizeof(std::vector<int>));

    const TypeInfo& map = TypeInfo::get<std::map<std::string, std::vector<Downloadable>>>();
    ASSERT_EQ(map.kind(), TypeKind::Map);
    EXPECT_EQ(map.variant.asMap().valueType.kind(), TypeKind::Vector);

    const TypeInfo& entry = TypeInfo::get<SourceEntry>();
    ASSERT_EQ(entry.kind(), TypeKind::Struct);
    EXPECT_EQ(entry.variant.asStruct().structInfo, &StructInfo::getMutable<SourceEntry>());
    EXPECT_EQ(entry.size, sizeof(SourceEntry));
    EXPECT_EQ(entry.alignment, alignof(SourceEntry));

    const TypeInfo& type = TypeInfo::get<SourceType>();
    ASSERT_EQ(type.kind(), TypeKind::Enum);
    EXPECT_EQ(type.variant.asEnum().name(), "SourceType");
    EXPECT_EQ(&type.variant.asEnum().underlyingTypeInfo(), &TypeInfo::get<std::int32_t>());

    // Primitives used by fields are registered with their operations.
    const TypeInfo& size = TypeInfo::get<std::uint64_t>();
    EXPECT_EQ(size.kind(), TypeKind::Primitive);
    EXPECT_EQ(size.size, 8u);
    ASSERT_NE(size.construct, nullptr);
}

TEST(TypeInfo, OperationsConstructCopyMoveDestroy) {
    reflection::registerType<Downloadable>();
    const TypeInfo& info = TypeInfo::get<Downloadable>();
    alignas(Downloadable) unsigned char storage[sizeof(Downloadable)];
    // The storage is raw bytes, so construct has to come before both assignments, which need a
    // live target. No destructor runs by itself here: destroy must end the lifetime, and object
    // must not be used after it.
    info.construct(storage);
    auto& object = *reinterpret_cast<Downloadable*>(storage);
    EXPECT_EQ(object.size, 0u);

    Downloadable source;
    source.sha1 = "abc";
    source.size = 7;
    info.copyAssign(storage, &source);
    EXPECT_EQ(object.sha1, "abc");
    EXPECT_EQ(object.size, 7u);
    // Set only after the copy, so the URL can reach the target through the move alone.
    source.url = "http://x";
    info.moveAssign(storage, &source);
    EXPECT_EQ(object.url, "http://x");
    info.destroy(storage);
}

TEST(StructRegistration, FieldsInDeclarationOrderWithTheirOffsets) {
    // Constructing an object is what fills in the fields, so it has to come before the checks on
    // the description.
    Numbers numbers;
    const StructInfo& info = StructInfo::getMutable<Numbers>();
    EXPECT_EQ(fieldNames(info), (std::vector<std::string>{"c", "sc", "uc", "s", "us", "i", "u", "l", "ul", "ll", "ull",
                                                         "i64", "u64", "sz", "f", "d", "b"}));
    const auto* base = reinterpret_cast<const unsigned char*>(&numbers);
    // Offsets lead to the value that get() returns, measured from the start of the struct. Index
    // 13 below is sz, counting from zero in the list above.
    EXPECT_EQ(base + info.fields[0].offset, reinterpret_cast<const unsigned char*>(&numbers.c.get()));
    EXPECT_EQ(base + info.fields[13].offset, reinterpret_cast<const unsigned char*>(&numbers.sz.get()));
    EXPECT_EQ(info.fields[13].type, &TypeInfo::get<unsigned long>());

    // A second object adds nothing.
    Numbers another;
    EXPECT_EQ(info.fields.size(), 17u);

    // Class-type values are the field's base; the offset still points at the value.
    SourceEntry entry;
    const StructInfo& entryInfo = StructInfo::getMutable<SourceEntry>();
    EXPECT_EQ(fieldNames(entryInfo), (std::vector<std::string>{"downloads", "target", "executable", "type"}));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&entry) + entryInfo.fields[0].offset,
              reinterpret_cast<const unsigned char*>(&entry.downloads.get()));
}

// Reserved for the race test. If an object were built anywhere earlier, the fields would already
// be there and the threads would have nothing to compete for.
struct RacedDocument {
    REFLECTION_STRUCT(RacedDocument);
    REFLECTION_FIELD(a, int);
    REFLECTION_FIELD(b, std::string);
    REFLECTION_FIELD(c, std::vector<Downloadable>);
    REFLECTION_FIELD(d, std::map<std::string, SourceEntry>);
    REFLECTION_FIELD(e, std::optional<long>);
    REFLECTION_FIELD(f, bool);
};

TEST(StructRegistration, ConcurrentFirstConstructionRegistersEachFieldOnce) {
    // A starting gate: each thread counts down once and spins until the count is 0, so the
    // constructors begin nearly together. The number must equal the number of threads; a higher
    // one would leave them spinning forever.
    std::atomic<int> waiting{8};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&waiting] {
            --waiting;
            while (waiting.load() > 0) {
            }
            RacedDocument document;
            // Every constructor returns with the description complete.
            EXPECT_EQ(StructInfo::getMutable<RacedDocument>().fields.size(), 6u);
        });
    }
    // Joining first means the final look at the names cannot overlap with a constructor still
    // running.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(fieldNames(StructInfo::getMutable<RacedDocument>()),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ((TypeInfo::get<std::map<std::string, SourceEntry>>().kind()), TypeKind::Map);
}

TEST(StructRegistration, NamesAreFoundIgnoringCaseAndNamesPrecedeAliases) {
    Downloadable downloadable;
    const StructInfo& info = StructInfo::getMutable<Downloadable>();
    for (const char* spelling : {"sha1", "SHA1", "Sha1"}) {
        const auto* field = info.findField(spelling);
        ASSERT_NE(field, nullptr) << spelling;
        EXPECT_EQ(field->name, "sha1");
    }
    EXPECT_EQ(info.findField("sha"), nullptr);

    Aliased aliased;
    const StructInfo& aliasedInfo = StructInfo::getMutable<Aliased>();
    // The index ignores case and can hold several entries under one name. Here hash comes first in
    // the struct and has the alias "digest", yet the field really named digest is listed ahead of
    // it.
    const auto& digestEntries = aliasedInfo.fieldsByName.at("DIGEST");
    ASSERT_EQ(digestEntries.size(), 2u);
    EXPECT_FALSE(digestEntries[0].isAlias);
    EXPECT_EQ(aliasedInfo.fields[digestEntries[0].index].name, "digest");
    EXPECT_TRUE(digestEntries[1].isAlias);
    EXPECT_EQ(aliasedInfo.fields[digestEntries[1].index].name, "hash");
    EXPECT_EQ(aliasedInfo.fields[0].aliasName, "digest");

    const auto* label = aliasedInfo.findField("Display-Name");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->allowLegacyNames);
    // The field is registered as "display-name", so the name of the C++ member finds nothing.
    EXPECT_EQ(aliasedInfo.findField("label"), nullptr);
}

TEST(StructField, BehavesLikeItsValue) {
    WithDefaults defaults;
    EXPECT_EQ(defaults.level, "info");
    EXPECT_EQ(defaults.count, 5);
    EXPECT_EQ(defaults.tags.size(), 2u);
    // 5 + 2 + 1 gives the 8 expected below; the operators change the held value in place.
    defaults.count += 2;
    ++defaults.count;
    EXPECT_EQ(*defaults.count, 8);
    defaults.level = "warning";
    defaults.level += "!";
    EXPECT_EQ(defaults.level.get(), "warning!");

    SourceEntry entry;
    entry.downloads["raw"].size = 12;
    entry.target = std::nullopt;
    EXPECT_FALSE(entry.target.has_value());
    entry.target = "elsewhere";
    EXPECT_EQ(*entry.target, "elsewhere");
    entry.type = SourceType::Link;
    EXPECT_TRUE(entry.type == SourceType::Link);

    SourceEntry copy = entry;
    // Had the copy lost the entry, operator[] would insert a fresh one with size 0, so comparing
    // the size catches that too.
    EXPECT_EQ(copy.downloads["raw"].size, 12u);
    SourceEntry moved = std::move(copy);
    EXPECT_EQ(moved.type, SourceType::Link);
}

TEST(EnumTypeInfo, NamesValuesAndLookups) {
    reflection::registerType<SourceType>();
    reflection::registerType<Compression>();
    const auto& sourceType = TypeInfo::get<SourceType>().variant.asEnum();
    EXPECT_EQ(sourceType.toString(2), "Link");
    EXPECT_EQ(sourceType.toString(7), "INVALID");

    SourceType value = SourceType::Link;
    // Case is ignored, but the whole text must match: neither the prefix "dir" nor a trailing
    // space is accepted. A failed lookup leaves the output as it was, which is why value is still
    // Directory afterwards.
    EXPECT_TRUE(sourceType.fromString(&value, "directory"));
    EXPECT_EQ(value, SourceType::Directory);
    EXPECT_FALSE(sourceType.fromString(&value, "dir"));
    EXPECT_EQ(value, SourceType::Directory);
    EXPECT_FALSE(sourceType.fromString(&value, "directory "));

    // Initialisers are not part of the names.
    const auto& compression = TypeInfo::get<Compression>().variant.asEnum();
    ASSERT_EQ(compression.entries().size(), 3u);
    EXPECT_EQ(compression.entries()[0].name, "Raw");
    EXPECT_EQ(compression.entries()[1].name, "Lzma");
    EXPECT_EQ(compression.entries()[2].name, "Unknown");
    EXPECT_EQ(compression.entries()[2].value, 7);
    // The lookup goes by value, not by position: 7 belongs to the third of three entries.
    EXPECT_EQ(compression.toString(7), "Unknown");
    EXPECT_EQ(compression.name(), "Compression");

    Compression parsed = Compression::Raw;
    EXPECT_TRUE((reflection::fromString<Compression, util::CaseInsensitiveCompare>("LZMA", &parsed)));
    EXPECT_EQ(parsed, Compression::Lzma);
    EXPECT_FALSE((reflection::fromString<Compression, util::CaseInsensitiveCompare>("xz", &parsed)));
    EXPECT_EQ(parsed, Compression::Lzma);
}

TEST(Accessors, EnumReadWidensAndWriteTruncates) {
    reflection::registerType<Tiny>();
    reflection::registerType<Byte>();
    Tiny tiny = Tiny::Low;
    reflection::EnumAccessor tinyAccess(&tiny, TypeInfo::get<Tiny>().variant.asEnum());
    // Low is negative in a signed underlying type, so widening to 64 bits copies the sign and sets
    // every bit. Byte is unsigned, and its 255 below stays 255.
    EXPECT_EQ(tinyAccess.read(), ~std::uint64_t{0});
    EXPECT_EQ(tinyAccess.toString(), "Low");

    Byte byte = Byte::Full;
    reflection::EnumAccessor byteAccess(&byte, TypeInfo::get<Byte>().variant.asEnum());
    EXPECT_EQ(byteAccess.read(), 255u);
    // 0x100 is 256, and only the low byte 0x00 fits, so the result is Zero rather than an error.
    byteAccess.write(0x100);
    EXPECT_EQ(byte, Byte::Zero);
    EXPECT_TRUE(byteAccess.fromString("FULL"));
    EXPECT_EQ(byte, Byte::Full);
}

TEST(Accessors, VectorAndMapOperations) {
    reflection::registerType<Containers>();
    std::vector<std::string> names;
    // The accessor works on the caller's vector through its address, so each change can be checked
    // directly in names.
    reflection::VectorAccessor vector(&names, TypeInfo::get<std::vector<std::string>>().variant.asVector());
    EXPECT_EQ(vector.emplaceBack(), 0u);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "");
    // Growing a std::vector may move its elements, so the pointer to element 2 is fetched only
    // after the resize.
    vector.resize(3);
    *static_cast<std::string*>(vector[2]) = "third";
    EXPECT_EQ(names[2], "third");
    vector.resize(0);
    EXPECT_TRUE(names.empty());

    std::map<std::string, std::string> extra{{"a", "1"}};
    reflection::MapAccessor map(&extra, TypeInfo::get<std::map<std::string, std::string>>().variant.asMap());
    // Emplacing a key that exists keeps its value, here "1"; a new key such as "B" gets an empty
    // string.
    map.emplace("a");
    EXPECT_EQ(extra["a"], "1");
    map.emplace("B");
    // Keys come in the map's own order, which compares character codes: 'B' is 66 and 'a' is 97.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"B", "a"}));
    *static_cast<std::string*>(map["B"]) = "2";
    EXPECT_EQ(extra["B"], "2");
    map.erase("a");
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"B"}));

    std::optional<std::string> target;
    reflection::OptionalAccessor optional(&target, TypeInfo::get<std::optional<std::string>>().variant.asOptional());
    EXPECT_FALSE(optional);
    // Builds an empty string inside the optional. This has to happen before the dereference below,
    // which needs a value to point at.
    optional.emplace();
    ASSERT_TRUE(optional);
    *static_cast<std::string*>(*optional) = "x";
    EXPECT_EQ(target, "x");
    optional = std::nullopt;
    EXPECT_FALSE(target.has_value());
}

}  // namespace
}  // namespace reflection_test
