/*
 * Checks how JSON is read into reflected structures and which errors are reported where. Most
 * tests pass a document to readInto, compare the returned pairs of location and message, and then
 * look at the object, or at its serialized form, to see what was stored. Locations start at "Doc"
 * and grow with each member, index or map key. Later tests work on the parse contexts directly, or
 * change a type's shared description, which outlives the test unless it is put back.
 */
#include <gtest/gtest.h>

#include <json/writer.h>

#include "JsonTestSupport.h"
#include "TestTypes.h"

namespace reflection_test {
namespace {

using Ctx = reflection::json::ParseContext;

// One value for one field of Numbers. A row with an error expects the field's initial value, 0 or
// false, since a refused value is not stored.
struct NumberCase {
    const char* field;
    const char* json;
    std::string error;     // empty: stored without error
    const char* expected;  // the field afterwards, as JSON
};

TEST(JsonRead, NumbersAreCheckedAgainstTheirTargetType) {
    // Every integer width, signed and unsigned, at and beyond its limits; reals truncate toward zero.
    const NumberCase numberCases[] = {
    {"c", "127", "", "127"},
    {"c", "-128", "", "-128"},
    {"c", "128", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"c", "-129", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"c", "\"a\"", Ctx::EXPECTED_INT_VALUE, "0"},
    {"sc", "-128", "", "-128"},
    {"sc", "200", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"uc", "255", "", "255"},
    {"uc", "256", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"uc", "-1", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"uc", "true", Ctx::EXPECTED_UINT_VALUE, "0"},
    {"s", "-32768", "", "-32768"},
    {"s", "32768", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"us", "65535", "", "65535"},
    {"us", "65536", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"i", "2147483647", "", "2147483647"},
    {"i", "2147483648", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"i", "-2147483649", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"i", "3.7", "", "3"},
    {"i", "-3.7", "", "-3"},
    {"i", "null", Ctx::EXPECTED_INT_VALUE, "0"},
    {"u", "4294967295", "", "4294967295"},
    {"u", "4294967296", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"u", "-1", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"u", "3.7", "", "3"},
    {"u", "-3.7", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"u", "1e30", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"u", "true", Ctx::EXPECTED_UINT_VALUE, "0"},
    {"l", "9223372036854775807", "", "9223372036854775807"},
    {"l", "-9223372036854775808", "", "-9223372036854775808"},
    {"l", "9223372036854775808", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"l", "1e30", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"l", "-1e30", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"l", "\"5\"", Ctx::EXPECTED_INT_VALUE, "0"},
    {"ul", "18446744073709551615", "", "18446744073709551615"},
    {"ul", "18446744073709551616", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"ul", "-0.5", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"ul", "2.9", "", "2"},
    {"ll", "2147483648", "", "2147483648"},
    {"ll", "1e30", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"ll", "-12.9", "", "-12"},
    {"ll", "-9223372036854775808.0", "", "-9223372036854775808"},
    {"ll", "9223372036854775808.0", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"ull", "18446744073709551615", "", "18446744073709551615"},
    {"ull", "1e30", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"ull", "-1", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"ull", "{}", Ctx::EXPECTED_UINT_VALUE, "0"},
    {"i64", "-5000000000", "", "-5000000000"},
    {"i64", "9.3e18", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"u64", "5000000000", "", "5000000000"},
    {"u64", "-1", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"sz", "123", "", "123"},
    {"sz", "1e30", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"sz", "[]", Ctx::EXPECTED_UINT_VALUE, "0"},
    {"f", "1.5", "", "1.5"},
    {"f", "1e300", Ctx::VALUE_OUT_OF_RANGE, "0"},
    {"f", "true", Ctx::EXPECTED_FLOAT_VALUE, "0"},
    {"d", "1e300", "", "1e300"},
    {"d", "7", "", "7"},
    {"d", "\"1\"", Ctx::EXPECTED_DOUBLE_VALUE, "0"},
    {"b", "true", "", "true"},
    {"b", "1", Ctx::EXPECTED_BOOL_VALUE, "false"},
    };
    for (const NumberCase& test : numberCases) {
        SCOPED_TRACE(std::string(test.field) + " <- " + test.json);
        // New for each row, so a value stored by an earlier row cannot pass for the untouched
        // initial one.
        Numbers numbers;
        // The row for "c" and "128" becomes the document {"c": 128} and must give the single error
        // "Doc.c" with VALUE_OUT_OF_RANGE.
        const Errors errors = readInto(numbers, std::string("{\"") + test.field + "\": " + test.json + "}");
        if (test.error.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(errors, (Errors{{std::string("Doc.") + test.field, test.error}}));
        }
        // Going through the serializer lets the row pick the field by its name, whatever its C++
        // type, but it also means that a writing error would fail here.
        const Json::Value written = reflection::json::serialize(numbers)[test.field];
        // Compared as numbers: the writer picks signed or unsigned storage by the field type.
        const Json::Value expected = parseOrDie(test.expected);
        // The branches depend on their order. Whole numbers such as 7 also count as double in
        // JsonCpp, so only 1.5 or 1e300 may take the second branch. The unsigned branch must come
        // before the signed one, because 18446744073709551615 does not fit asInt64; what remains
        // is negative.
        if (expected.isBool()) {
            EXPECT_EQ(written, expected);
        } else if (expected.isDouble() && !expected.isIntegral()) {
            EXPECT_EQ(written.asDouble(), expected.asDouble());
        } else if (expected.isUInt64()) {
            EXPECT_EQ(written.asUInt64(), expected.asUInt64());
        } else {
            EXPECT_EQ(written.asInt64(), expected.asInt64());
        }
        // JsonCpp converts booleans to numbers, so a false written in place of 0 would pass the
        // comparisons above; the kind is therefore compared as well.
        EXPECT_EQ(written.isBool(), expected.isBool());
    }
}

struct DocumentCase {
    const char* name;
    const char* json;
    // All errors the document must give; an empty list means it reads without one.
    Errors errors;
};

// One bad element does not end the reading: ["a", 1, "c", false] reports both index 1 and index 3.
// A member adds ".name", a vector element "[index]" and a map entry "[key]", so a negative size in
// the second item under launcher-core is found at "Doc.byName[launcher-core][1].size". An empty
// key is an error in a structure but ordinary in a map.
TEST(JsonRead, StructuralErrorsAreLocated) {
    // Structural rules, on a structure with every container kind.
    const DocumentCase containerCases[] = {
    {"not an object", "[]", {{"Doc", Ctx::EXPECTED_OBJECT}}},
    {"unknown key", R"({"names": ["a"], "bogus": 1})", {{"Doc.bogus", Ctx::UNKNOWN_KEY}}},
    {"empty member name", R"({"": 1})", {{"Doc.", Ctx::EXPECTED_STRING_KEY}}},
    {"names ignore case", R"({"NAMES": ["a"], "MaybeCount": 2})", {}},
    {"vector expected", R"({"names": "a"})", {{"Doc.names", Ctx::EXPECTED_ARRAY}}},
    {"vector element", R"({"names": ["a", 1, "c", false]})",
     {{"Doc.names[1]", Ctx::EXPECTED_STRING_VALUE}, {"Doc.names[3]", Ctx::EXPECTED_STRING_VALUE}}},
    {"nested vectors", R"({"grid": [[1], [2, "x"]]})", {{"Doc.grid[1][1]", Ctx::EXPECTED_INT_VALUE}}},
    {"vector of bool", R"({"flags": [true, 1]})", {{"Doc.flags[1]", Ctx::EXPECTED_BOOL_VALUE}}},
    {"map expected", R"({"extra": ["a"]})", {{"Doc.extra", Ctx::EXPECTED_OBJECT}}},
    {"map value", R"({"extra": {"k": 1, "": "empty keys are ordinary"}})", {{"Doc.extra[k]", Ctx::EXPECTED_STRING_VALUE}}},
    {"deep location", R"({"byName": {"launcher-core": [{"size": 1}, {"size": -1, "url": 3}]}})",
     {{"Doc.byName[launcher-core][1].size", Ctx::VALUE_OUT_OF_RANGE},
      {"Doc.byName[launcher-core][1].url", Ctx::EXPECTED_STRING_VALUE}}},
    {"struct in vector", R"({"entries": [{"type": "symlink"}, {"type": 2}, 5]})",
     {{"Doc.entries[0].type", Ctx::INVALID_ENUM_VALUE},
      {"Doc.entries[1].type", Ctx::EXPECTED_ENUM_VALUE},
      {"Doc.entries[2]", Ctx::EXPECTED_OBJECT}}},
    {"enum names ignore case", R"({"kinds": ["file", "DIRECTORY", "Link"]})", {}},
    {"optional wrong type", R"({"maybeCount": "3"})", {{"Doc.maybeCount", Ctx::EXPECTED_INT_VALUE}}},
    {"map in entry", R"({"entries": [{"downloads": {"raw": {"sha1": 1}}, "target": 2}]})",
     {{"Doc.entries[0].downloads[raw].sha1", Ctx::EXPECTED_STRING_VALUE},
      {"Doc.entries[0].target", Ctx::EXPECTED_STRING_VALUE}}},
    };
    for (const DocumentCase& test : containerCases) {
        SCOPED_TRACE(test.name);
        Containers containers;
        EXPECT_EQ(readInto(containers, test.json), test.errors);
    }
}

TEST(JsonRead, ValuesLandWhereTheDocumentSays) {
    Containers containers;
    // Besides plain values this covers an empty inner vector, an empty map key, a null for an
    // optional field, and names that differ from the fields in case, such as "SHA1".
    const Errors errors = readInto(containers, R"({
        "names": ["a", "b"], "grid": [[1, 2], []], "flags": [true, false, true],
        "extra": {"": "empty", "k": "v"}, "maybeCount": 3, "kinds": ["link", "file"],
        "entries": [{"downloads": {"raw": {"sha1": "aa", "size": 10, "url": "u"}}, "target": null,
                     "executable": true, "type": "DIRECTORY"}],
        "byName": {"core": [{"SHA1": "bb"}]}})");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(containers.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(containers.grid, (std::vector<std::vector<int>>{{1, 2}, {}}));
    EXPECT_EQ(containers.flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(containers.extra.at(""), "empty");
    EXPECT_EQ(containers.maybeCount, 3);
    EXPECT_EQ(containers.kinds, (std::vector<SourceType>{SourceType::Link, SourceType::File}));
    ASSERT_EQ(containers.entries.size(), 1u);
    const SourceEntry& entry = containers.entries[0];
    EXPECT_EQ(entry.downloads.at("raw").size, 10u);
    EXPECT_EQ(entry.downloads.at("raw").url, "u");
    EXPECT_FALSE(entry.target.has_value());
    EXPECT_TRUE(entry.executable);
    EXPECT_EQ(entry.type, SourceType::Directory);
    EXPECT_EQ(containers.byName.at("core").at(0).sha1, "bb");
}

// JsonCpp walks members in sorted order, so "SHA1" is stored first and "sha1" is the second value
// for the same field. The error carries the spelling of that second member.
TEST(JsonRead, FieldGivenTwiceIsOneErrorAndTheLastMemberWins) {
    Downloadable downloadable;
    const Errors errors = readInto(downloadable, R"({"SHA1": "upper", "sha1": "lower", "Size": 4})");
    EXPECT_EQ(errors, (Errors{{"Doc.sha1", Ctx::MULTIPLE_VALUES}}));
    EXPECT_EQ(downloadable.sha1, "lower");  // upper-case letters sort first
    EXPECT_EQ(downloadable.size, 4u);

    // A member whose value is refused does not count as a value.
    Downloadable refused;
    // "SIZE" comes first and is refused for its type. The field still counts as not given, so 2 is
    // stored without a MULTIPLE_VALUES error.
    EXPECT_EQ(readInto(refused, R"({"SIZE": "x", "size": 2})"), (Errors{{"Doc.SIZE", Ctx::EXPECTED_UINT_VALUE}}));
    EXPECT_EQ(refused.size, 2u);
}

// "Digest" has to land in the field digest, whatever the case, and leave hash empty. The field
// label is reached through "display-name" only: its C++ name is an unknown key.
TEST(JsonRead, NameBeatsAliasAndAliasesAreAccepted) {
    Aliased byName;
    EXPECT_TRUE(readInto(byName, R"({"Digest": "d"})").empty());
    EXPECT_EQ(byName.digest, "d");
    EXPECT_EQ(byName.hash, "");

    Aliased legacy;
    EXPECT_TRUE(readInto(legacy, R"({"hash": "h", "display-name": "shown"})").empty());
    EXPECT_EQ(legacy.hash, "h");
    EXPECT_EQ(legacy.label, "shown");
    EXPECT_EQ(readInto(legacy, R"({"label": "x"})"), (Errors{{"Doc.label", Ctx::UNKNOWN_KEY}}));
}

// Containers differ in what survives. The vector shrinks from five names to the three of the
// document, the map keeps "keep" and replaces "k", and null empties the optional. An entry already
// in a vector is updated and not rebuilt, so its sha1 stays beside the new url.
TEST(JsonRead, ExistingContentIsReadOverInPlace) {
    Containers containers;
    containers.names = {"1", "2", "3", "4", "5"};
    containers.extra = {{"keep", "old"}, {"k", "old"}};
    containers.maybeCount = 9;
    // Used only before the read; the checks go through containers.entries again, since reading can
    // resize a vector.
    SourceEntry& entry = containers.entries.emplace_back();
    entry.downloads["raw"].sha1 = "kept";
    entry.target = "t";

    const Errors errors = readInto(containers, R"({"names": ["a", "b", "c"], "extra": {"k": "new", "n": "added"},
        "maybeCount": null, "entries": [{"downloads": {"raw": {"url": "u"}}}]})");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(containers.names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(containers.extra, (std::map<std::string, std::string>{{"keep", "old"}, {"k", "new"}, {"n", "added"}}));
    EXPECT_FALSE(containers.maybeCount.has_value());
    ASSERT_EQ(containers.entries.size(), 1u);
    EXPECT_EQ(containers.entries[0].downloads.at("raw").sha1, "kept");
    EXPECT_EQ(containers.entries[0].downloads.at("raw").url, "u");
    EXPECT_EQ(containers.entries[0].target, "t");  // not named by the document
}

TEST(JsonRead, ErrorsKeepThePreviousValueAndReadingGoesOn) {
    SourceEntry entry;
    // Set beforehand so the check below can show that the refused "hardlink" left it alone.
    entry.type = SourceType::Link;
    const Errors errors = readInto(entry, R"({"type": "hardlink", "executable": "yes", "target": "t", "x": 0})");
    EXPECT_EQ(errors, (Errors{{"Doc.type", Ctx::INVALID_ENUM_VALUE},
                              {"Doc.executable", Ctx::EXPECTED_BOOL_VALUE},
                              {"Doc.x", Ctx::UNKNOWN_KEY}}));
    EXPECT_EQ(entry.type, SourceType::Link);
    EXPECT_FALSE(entry.executable);
    EXPECT_EQ(entry.target, "t");
}

// Has no REFLECTION_STRUCT, so its description lists no fields.
struct Unregistered {
    int x = 0;
};

// Such a type fails silently: nothing is stored, no error is raised even though x is in the
// document, and serializing gives null. A forgotten registration is therefore not noticed through
// the error list.
TEST(JsonRead, UnregisteredDescriptionReadsNothing) {
    Unregistered object;
    reflection::json::ParseRootContext context("Doc");
    Json::Value value = parseOrDie(R"({"x": 1})");
    reflection::json::deserialize(reflection::TypeInfo::get<Unregistered>(), &object, value, context);
    EXPECT_FALSE(context.hasErrors());
    EXPECT_EQ(object.x, 0);
    EXPECT_TRUE(reflection::json::serialize(reflection::TypeInfo::get<Unregistered>(), &object).isNull());
}

TEST(JsonRead, StagingKeepsOneCopyOfEachError) {
    // The same pair from two places is held once; different locations stay apart.
    reflection::json::ParseRootContext root("R");
    reflection::json::ParseStagingContext staging(nullptr, root);
    // Its parent is the staging context, so the errors wait there and root stays free of them
    // until pushToParent.
    reflection::json::ParseContext child([] { return std::string("[0]"); }, staging);
    child.storeError(Ctx::EXPECTED_ARRAY);
    child.storeError(Ctx::EXPECTED_ARRAY);
    EXPECT_FALSE(root.hasErrors());
    staging.pushToParent();
    // Pushing again must not add the pair a second time.
    staging.pushToParent();
    EXPECT_EQ(root.getErrors(), (Errors{{"R[0]", Ctx::EXPECTED_ARRAY}}));

    // Counts how often the context asks for its part of the location: once, although two errors
    // are stored.
    int calls = 0;
    reflection::json::ParseContext counted(
        [&calls] {
            ++calls;
            return std::string(".a");
        },
        root);
    counted.storeError("one");
    counted.storeError("two");
    EXPECT_EQ(calls, 1);
    // One error at "R[0]" from the staging part and two at "R.a", which share a location but
    // differ in text.
    EXPECT_EQ(root.getErrors().size(), 3u);
}

}  // namespace
}  // namespace reflection_test

namespace reflection_test {
namespace {

// Pairs the address of each message constant with its exact text. Changing the wording of a
// message means changing it here too.
TEST(JsonRead, ErrorTextsAreTheDocumentedOnes) {
    const std::pair<const std::string*, const char*> texts[] = {
        {&Ctx::UNKNOWN_KEY, "Unknown key"},
        {&Ctx::MULTIPLE_VALUES, "Field has multiple values"},
        {&Ctx::EXPECTED_STRING_KEY, "Invalid component entry key, expected string"},
        {&Ctx::EXPECTED_UINT_VALUE, "Expected non-negative integer"},
        {&Ctx::EXPECTED_INT_VALUE, "Expected integer"},
        {&Ctx::EXPECTED_FLOAT_VALUE, "Expected floating-point number"},
        {&Ctx::EXPECTED_DOUBLE_VALUE, "Expected double-precision floating-point number"},
        {&Ctx::EXPECTED_STRING_VALUE, "Expected string value"},
        {&Ctx::EXPECTED_BOOL_VALUE, "Expected boolean value"},
        {&Ctx::EXPECTED_ENUM_VALUE, "Expected enum name"},
        {&Ctx::VALUE_OUT_OF_RANGE, "Value out of range"},
        {&Ctx::EXPECTED_OBJECT, "Expected object"},
        {&Ctx::EXPECTED_ARRAY, "Expected array"},
        {&Ctx::CANT_CREATE_COMPONENT, "Can't create component of this type"},
        {&Ctx::CANT_UPDATE_COMPONENT, "Can't update component of this type"},
        {&Ctx::INVALID_ENUM_VALUE, "Invalid enum value"},
    };
    for (const auto& [member, text] : texts) {
        EXPECT_EQ(*member, text);
    }
}

}  // namespace
}  // namespace reflection_test

namespace reflection_test {
namespace {

struct BaseDocument {
    REFLECTION_STRUCT(BaseDocument);
    REFLECTION_FIELD(id, std::string);
};

// The test itself links the base through _registerSuperclass.
struct DerivedDocument : BaseDocument {
    REFLECTION_STRUCT(DerivedDocument);
    REFLECTION_FIELD(count, int);
};

// Field matching ignores case, so these two names compete for the same keys.
struct CaseTwins {
    REFLECTION_STRUCT(CaseTwins);
    REFLECTION_FIELD(Name, std::string);
    REFLECTION_FIELD(name, std::string);
};

TEST(JsonRead, SuperclassFieldsShareOneNamespace) {
    reflection::registerType<BaseDocument>();
    reflection::registerType<DerivedDocument>();
    reflection::_registerSuperclass(reflection::StructInfo::getMutable<DerivedDocument>(),
                                    reflection::StructInfo::getMutable<BaseDocument>());
    DerivedDocument document;
    // "ID" and "id" both mean the base's field, so the second is a repeated value and "y" wins,
    // just as within a single structure. A key that neither type knows is reported once.
    EXPECT_EQ(readInto(document, R"({"ID": "x", "count": 2, "other": 1, "id": "y"})"),
              (Errors{{"Doc.id", Ctx::MULTIPLE_VALUES}, {"Doc.other", Ctx::UNKNOWN_KEY}}));
    EXPECT_EQ(document.id, "y");
    EXPECT_EQ(document.count, 2);
    const Json::Value written = reflection::json::serialize(document);
    EXPECT_EQ(written["id"].asString(), "y");
    EXPECT_EQ(written["count"].asInt(), 2);
}

// "NAME" matches neither field's spelling exactly. It goes to name, registered after Name, and the
// clash raises no error.
TEST(JsonRead, OfTwoNamesDifferingInCaseTheLastRegisteredWins) {
    CaseTwins twins;
    EXPECT_TRUE(readInto(twins, R"({"NAME": "x"})").empty());
    EXPECT_EQ(twins.name, "x");
    EXPECT_EQ(twins.Name, "");
}

struct Renamed {
    REFLECTION_STRUCT(Renamed);
    REFLECTION_FIELD(current, std::string);
};

TEST(JsonRead, PreprocessorsAndStringHookRunBeforeTheFields) {
    Renamed renamed;
    // A reference to the one description shared by all objects of the type, so the hooks set here
    // affect each later read of Renamed.
    auto& info = reflection::StructInfo::getMutable<Renamed>();
    // Gets the value by reference and rewrites it before the fields are matched: {"old": "v"}
    // turns into {"current": "v"}, so "old" is not reported as unknown.
    info.preprocessors.push_back([](Json::Value& value) {
        // The object test has to come first, as the second document is a string and JsonCpp's
        // isMember accepts only an object or null.
        if (value.isObject() && value.isMember("old")) {
            value["current"] = value["old"];
            value.removeMember("old");
        }
    });
    // Fills the object from a document that is a string. The object arrives as void*, so the cast
    // must name the type whose description holds this hook.
    info.fromString = [](void* object, const std::string& text) {
        static_cast<Renamed*>(object)->current = "from text: " + text;
        return true;
    };
    EXPECT_TRUE(readInto(renamed, R"({"old": "v"})").empty());
    EXPECT_EQ(renamed.current, "v");
    EXPECT_TRUE(readInto(renamed, R"("plain")").empty());
    EXPECT_EQ(renamed.current, "from text: plain");
    // Takes both hooks off again, because the description lives on after the test.
    info.preprocessors.clear();
    info.fromString = nullptr;
}

}  // namespace
}  // namespace reflection_test
