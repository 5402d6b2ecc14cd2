/*
 * Feeds JSON text to the reader and checks the (location, message) pairs that come back. Cases
 * about the text alone go through parseErrors, which can also hand out the parsed value. Cases
 * that fill a registered object go through readInto, where parser errors and object errors land in
 * one set. Each call builds its own root context, so no error carries over to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "JsonTestSupport.h"
#include "TestTypes.h"

namespace reflection_test {
namespace {

using Ctx = reflection::json::ParseContext;

Errors parseErrors(std::string_view text, Json::Value* value = nullptr) {
    reflection::json::ParseRootContext context("Doc");
    Json::Value parsed = reflection::json::valueFromString(text, context);
    if (value) {
        *value = parsed;
    }
    return context.getErrors();
}

TEST(JsonText, AcceptsWhatTheReaderSettingsAllow) {
    Json::Value value;
    EXPECT_TRUE(parseErrors("// comment\n{\"a\": /* inline */ 1}", &value).empty());
    EXPECT_EQ(value["a"].asInt(), 1);
    EXPECT_TRUE(parseErrors("{\"a\": 1} trailing text", &value).empty());
    EXPECT_EQ(value["a"].asInt(), 1);
    EXPECT_TRUE(parseErrors("42", &value).empty());
    EXPECT_EQ(value.asInt(), 42);
    EXPECT_TRUE(parseErrors("{\"a\": [1, 2,],}", &value).empty());
    EXPECT_EQ(value["a"].size(), 2u);
    EXPECT_TRUE(parseErrors("\xef\xbb\xbf{\"a\": 3}", &value).empty());
    EXPECT_EQ(value["a"].asInt(), 3);
}

TEST(JsonText, RefusesWhatTheReaderSettingsDoNotAllow) {
    for (const char* text : {"{'a': 1}", "{1: 2}", "[NaN]", "[-Infinity]", "{\"a\": 1 \"b\": 2}"}) {
        EXPECT_EQ(parseErrors(text).size(), 1u) << text;
    }
}

TEST(JsonText, FailuresAreOneErrorAtTheRoot) {
    // The explicit length 3 keeps the bytes after the leading NUL; without it the string would be
    // empty and repeat the first case.
    for (const std::string& text : {std::string(), std::string("not json"), std::string("{\"a\": }"),
                                   std::string("\0\x01\xff", 3), std::string("{\"a\": 1,")}) {
        SCOPED_TRACE(text);
        const Errors errors = parseErrors(text);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.begin()->first, "Doc");
        EXPECT_FALSE(errors.begin()->second.empty());
    }
}

TEST(JsonText, NothingReadThenAlsoExpectsAnObject) {
    Downloadable downloadable;
    const Errors errors = readInto(downloadable, "");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.count({"Doc", Ctx::EXPECTED_OBJECT}), 1u);
}

TEST(JsonText, RepeatedKeyIsTheParsersErrorOnly) {
    Downloadable downloadable;
    // A single error means the object check added none, so the text still counts as an object
    // despite the repeated key.
    const Errors errors = readInto(downloadable, R"({"sha1": "a", "sha1": "b"})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.begin()->first, "Doc");
    EXPECT_NE(errors.begin()->second.find("Duplicate key: 'sha1'"), std::string::npos) << errors.begin()->second;
}

TEST(JsonText, NestingBeyondTheLimitIsAnErrorNotAnException) {
    // The limit lies between the two depths tried: 1001 nested arrays are refused, 900 are
    // accepted. Inside the "grid" member the same text sits one level deeper still.
    const std::string tooDeep = std::string(1001, '[') + std::string(1001, ']');
    Errors errors;
    EXPECT_NO_THROW(errors = parseErrors(tooDeep));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.begin()->first, "Doc");

    const std::string deepEnough = std::string(900, '[') + std::string(900, ']');
    EXPECT_TRUE(parseErrors(deepEnough).empty());

    Containers containers;
    EXPECT_NO_THROW(errors = readInto(containers, "{\"grid\": " + tooDeep + "}"));
    EXPECT_FALSE(errors.empty());
}

}  // namespace
}  // namespace reflection_test
