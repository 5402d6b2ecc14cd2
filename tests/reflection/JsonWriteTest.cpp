/*
 * Serialises registered objects and checks the JSON: which members are dropped, which JSON type a
 * value gets, and whether a document survives a trip through text. The round trip joins the writer
 * to readInto and compares the two written documents, so the structs themselves need no equality
 * operator.
 */
#include <gtest/gtest.h>

#include <limits>

#include <json/writer.h>

#include "JsonTestSupport.h"
#include "TestTypes.h"

namespace reflection_test {
namespace {

struct OptionalValues {
    REFLECTION_STRUCT(OptionalValues);
    REFLECTION_FIELD(values, std::map<std::string, std::optional<int>>);
    REFLECTION_FIELD(list, std::vector<std::optional<int>>);
};

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Empty indentation puts the whole document on one line without spaces, so it can be compared
    // with a literal. Json::Value keeps object members sorted by key, which is why the expected
    // order is alphabetical.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

TEST(JsonWrite, NullMembersAreLeftOut) {
    EXPECT_EQ(compact(reflection::json::serialize(SourceEntry{})), R"({"executable":false,"type":"File"})");
    EXPECT_EQ(compact(reflection::json::serialize(Containers{})),
              R"({"entries":[],"flags":[],"grid":[],"kinds":[],"names":[]})");

    // A map whose values are all null is null itself; vectors keep their null elements.
    OptionalValues optionals;
    optionals.values["a"] = std::nullopt;
    optionals.list = {std::nullopt, 3};
    EXPECT_EQ(compact(reflection::json::serialize(optionals)), R"({"list":[null,3]})");
    // One non-null value brings the map back, but "a" is still null and stays out.
    optionals.values["b"] = 1;
    EXPECT_EQ(compact(reflection::json::serialize(optionals)), R"({"list":[null,3],"values":{"b":1}})");
}

TEST(JsonWrite, ValuesKeepTheirJsonTypes) {
    Numbers numbers;
    numbers.c = -5;
    numbers.uc = 255;
    numbers.us = 65535;
    numbers.u = std::numeric_limits<unsigned int>::max();
    numbers.l = std::numeric_limits<long>::min();
    numbers.ul = std::numeric_limits<unsigned long>::max();
    numbers.ull = std::numeric_limits<unsigned long long>::max();
    numbers.f = 0.25f;
    const Json::Value value = reflection::json::serialize(numbers);
    EXPECT_EQ(value["c"].type(), Json::intValue);
    EXPECT_EQ(value["c"].asInt(), -5);
    // An unsigned char comes out as a signed JSON integer, whereas the unsigned int below keeps
    // the unsigned type.
    EXPECT_EQ(value["uc"].type(), Json::intValue);
    EXPECT_EQ(value["uc"].asInt(), 255);
    EXPECT_EQ(value["us"].asInt(), 65535);
    EXPECT_EQ(value["u"].type(), Json::uintValue);
    EXPECT_EQ(value["l"].asInt64(), std::numeric_limits<long>::min());
    EXPECT_EQ(value["ul"].asUInt64(), std::numeric_limits<unsigned long>::max());
    EXPECT_EQ(value["ull"].asUInt64(), std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(value["f"].type(), Json::realValue);
    // 0.25 is exact in binary, so widening the float to double loses nothing and exact comparison
    // holds.
    EXPECT_EQ(value["f"].asDouble(), 0.25);
    EXPECT_EQ(value["b"].type(), Json::booleanValue);

    SourceEntry entry;
    entry.type = static_cast<SourceType>(7);
    EXPECT_EQ(reflection::json::serialize(entry)["type"].asString(), "INVALID");
}

// Written, printed, parsed and read back, an object gives the same document without errors.
template <class T>
void expectRoundTrip(const T& original) {
    const Json::Value written = reflection::json::serialize(original);
    // The copy starts from T's defaults, so a field the reader skipped shows up only if the
    // original holds something else there. Give new fields non-default values in the callers.
    T copy;
    EXPECT_TRUE(readInto(copy, written.toStyledString()).empty()) << written.toStyledString();
    EXPECT_EQ(reflection::json::serialize(copy), written);
}

TEST(JsonWrite, EveryKindRoundTrips) {
    Numbers numbers;
    numbers.c = -128;
    numbers.sc = 127;
    numbers.uc = 200;
    numbers.s = -32768;
    numbers.us = 40000;
    numbers.i = std::numeric_limits<int>::min();
    numbers.u = 4000000000u;
    numbers.l = std::numeric_limits<long>::max();
    numbers.ul = std::numeric_limits<unsigned long>::max();
    numbers.ll = std::numeric_limits<long long>::min();
    // This is 9223372036854775808, one more than a signed 64-bit integer can hold, so it must stay
    // unsigned all the way.
    numbers.ull = 1ull << 63;
    numbers.i64 = -1;
    numbers.u64 = 1ull << 40;
    numbers.sz = 12345;
    numbers.f = 1.5f;
    // Far below the range of float, so passing through a float would turn it into 0.
    numbers.d = 1e-300;
    numbers.b = true;
    expectRoundTrip(numbers);

    Containers containers;
    containers.names = {"a", "", "ü"};
    containers.grid = {{1, -2}, {}, {3}};
    containers.flags = {false, true};
    containers.extra = {{"", "empty key"}, {"B", "b"}, {"a", "a"}};
    // A present 0 differs from no value: it must be written, while an empty optional is left out.
    // The empty string in entry.target below tests the same.
    containers.maybeCount = 0;
    containers.kinds = {SourceType::Link, SourceType::Directory};
    SourceEntry& entry = containers.entries.emplace_back();
    entry.downloads["raw"] = Downloadable{};
    entry.downloads["lzma"].size = 99;
    entry.target = "";
    entry.executable = true;
    entry.type = SourceType::Link;
    containers.byName["launcher-core"].resize(2);
    containers.byName["launcher-core"][1].url = "https://example.invalid/x";
    expectRoundTrip(containers);

    // "digest" is both a field and an alias of hash, so the two hold different values to expose a
    // mix-up.
    Aliased aliased;
    aliased.hash = "h";
    aliased.digest = "d";
    aliased.label = "l";
    expectRoundTrip(aliased);
    EXPECT_EQ(reflection::json::serialize(aliased)["display-name"].asString(), "l");

    expectRoundTrip(WithDefaults{});
}

}  // namespace
}  // namespace reflection_test
