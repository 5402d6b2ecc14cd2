// The report documents, their JSON form, the name tables, the helpers and the parse-error report.
#include <json/json.h>

#include <set>

#include "common/src/utils/ParseErrorReport.h"
#include "common/src/utils/SentryDocuments.h"
#include "common/src/utils/SentryTypes.h"
#include "common/src/utils/SentryUtils.h"
#include "reflection/Json.h"
#include "tests/sentry_events/RecordCapture.h"

namespace sentry::test {
namespace {

using details::SentryBreadCrumb;
using details::SentryMessage;

// The loops cast 0 to 4 and 0 to 17 to the enums, so the lists must follow the numeric order of
// the values. A new value needs its text in the list and a higher loop bound; the size checks
// catch a table that grew alone.
TEST(SentryTables, EveryValueHasItsText) {
    const std::vector<std::string> severities = {"debug", "info", "warning", "error", "exception"};
    ASSERT_EQ(details::severityMapping().size(), severities.size());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(details::severityMapping().at(static_cast<Severity>(i)), severities[i]);
    const std::vector<std::string> categories = {
        "startup", "shutdown", "auth", "messaging", "game", "network", "analytics", "product", "skins",
        "thread", "modeldata", "config", "vexalive", "test", "update", "file", "parsing", "orvalinthservices"};
    ASSERT_EQ(details::categoryMapping().size(), categories.size());
    for (int i = 0; i < 18; ++i) EXPECT_EQ(details::categoryMapping().at(static_cast<Category>(i)), categories[i]);
    // The reflected name keeps its capital, unlike the lower-case text in the mapping.
    EXPECT_EQ(details::SeverityReflectionInfo::nameOf(Severity::Exception), "Exception");
}

TEST(SentryMessage, BreadcrumbsAreCappedAtThreeHundredDroppingTheOldest) {
    SentryMessage event;
    for (int i = 1; i <= 301; ++i) {
        SentryBreadCrumb crumb;
        crumb.message = std::to_string(i);
        // Adding reports success even for the 301st breadcrumb, which pushes out the first.
        EXPECT_TRUE(event.addBreadCrumb(std::move(crumb)));
    }
    const auto& values = event.breadcrumbs.at("values");
    ASSERT_EQ(values.size(), 300u);
    // With 301 added and "1" dropped, index 0 holds "2" and index 299 holds "301", so the order of
    // arrival is kept.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(values[i].message.get(), std::to_string(i + 2));
}

TEST(SentryMessage, NewEventKeepsReleaseAndBreadcrumbs) {
    SentryMessage event;
    event.release = "launcher-bootstrap@7";
    event.culprit = "f.cpp(1)";
    event.message = "old";
    event.addBreadCrumb(SentryBreadCrumb("info", "network", "default"));
    // The reset clears what belongs to a single event, here the culprit and the message, and gives
    // it a new id and time. The release and the breadcrumbs stay, so later events still carry the
    // trail that led up to them.
    event.resetAsNewEvent();
    // This is a copy, so it keeps the first id when the second reset below replaces the one in the
    // event.
    const std::string first = event.event_id;
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(event.culprit.get(), "");
    EXPECT_FALSE(event.message.get().has_value());
    EXPECT_EQ(event.release.get(), "launcher-bootstrap@7");
    EXPECT_EQ(event.breadcrumbs.at("values").size(), 1u);
    EXPECT_GT(event.timestamp.get(), 0);
    event.resetAsNewEvent();
    EXPECT_NE(event.event_id.get(), first);
}

TEST(SentryMessage, JsonLeavesOutAbsentAndEmptyParts) {
    // Both tests that use the JSON reflection make this call themselves, so neither depends on the
    // other having run.
    registerTypes();
    SentryMessage event;
    event.event_id = "0123456789ab4def0123456789abcdef";
    event.timestamp = 12;
    Json::Value written = reflection::json::serialize(event);
    std::vector<std::string> keys = written.getMemberNames();
    // The whole set of keys is compared, so an unexpected key fails as well as a missing one. Not
    // everything empty is left out: the culprit and the tags are written, while the message, the
    // breadcrumbs and "extra" are absent.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              (std::set<std::string>{"release", "platform", "event_id", "culprit", "timestamp", "tags"}));
    EXPECT_TRUE(written["tags"].isArray());
    EXPECT_EQ(written["tags"].size(), 0u);

    // Once they have content, the message and the breadcrumbs appear in the same event's JSON,
    // while "extra" still stays out.
    event.message = "boom";
    event.addBreadCrumb(SentryBreadCrumb("error", "update", "default"));
    written = reflection::json::serialize(event);
    EXPECT_EQ(written["message"].asString(), "boom");
    const Json::Value& crumb = written["breadcrumbs"]["values"][0];
    EXPECT_EQ(crumb["level"].asString(), "error");
    EXPECT_EQ(crumb["category"].asString(), "update");
    EXPECT_EQ(crumb["type"].asString(), "default");
    EXPECT_TRUE(crumb["timestamp"].isIntegral());
    EXPECT_FALSE(written.isMember("extra"));
}

TEST(PostResponseBody, ReadsTheAnswersId) {
    registerTypes();
    details::PostResponseBody answer;
    reflection::json::ParseRootContext context("answer");
    reflection::json::fromString(answer, R"({"id": "fc6d8c0c43fc4630ad850ee518f1b9d0"})", context);
    EXPECT_FALSE(context.hasErrors());
    EXPECT_EQ(answer.id.get(), "fc6d8c0c43fc4630ad850ee518f1b9d0");
}

TEST(SentryUtils, EventIdsAreVersionFourHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = generateId();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        // Index 12 is the first digit of the third group in the usual 8-4-4-4-12 layout of a UUID,
        // which holds the version. The id itself has no hyphens.
        ASSERT_EQ(id[12], '4');
        seen.insert(id);
    }
    // A set keeps one copy of equal ids, so a single repeat would leave fewer than 200.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(SentryUtils, ClockReadingsAgree) {
    const std::int64_t millis = millisSinceEpoch();
    const std::int64_t seconds = secondsSinceEpoch();
    // The milliseconds are read first, so the seconds can't be behind unless the clock is set
    // back. If a second ends between the readings, 12999 ms gives 12 against 13, which is why a
    // difference of 1 is allowed.
    EXPECT_LE(millis / 1000, seconds);
    EXPECT_LE(seconds - millis / 1000, 1);
}

TEST(SentryUtils, ReplaceAllContinuesBehindEachReplacement) {
    struct Case {
        std::string text, from, to, expected;
    };
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "", "x", "abc"},
        {"one two one", "one", "1", "1 two 1"},
        {"aaaa", "aa", "a", "aa"},
        {"", "a", "b", ""},
        {"token", "token", "", ""},
    };
    // In the first case each "a" becomes "aa" and the search goes on behind it; looking into the
    // replacement would never end. In "aaaa" the two pairs become "aa", which is not searched
    // again. An empty search text changes nothing.
    for (const Case& c : cases) EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text << "/" << c.from;
    EXPECT_EQ(filterBlacklistedString("user bob at /home/bob", {"bob", "home"}, "***"), "user *** at /***/***");
    EXPECT_EQ(filterBlacklistedString("unchanged", {}, "***"), "unchanged");
    // First "a" becomes "*", giving "*b", which the second entry then turns into "*". In the
    // reverse order "*b" would not be found in "ab", and the result would be "*b".
    EXPECT_EQ(filterBlacklistedString("ab", {"a", "*b"}, "*"), "*");  // entries apply in order
}

using ParseErrors = RecordTest;

TEST_F(ParseErrors, UnknownKeysAloneAreOnlyWarnings) {
    reflection::json::ParseRootContext context("doc");
    // This call must leave no record either, as the count of one breadcrumb below covers both
    // calls.
    EXPECT_TRUE(reportParseErrors(context, "Manifest", 2));  // no errors at all
    // The location is put together from the parent's name and the member's own part, so "doc" and
    // ".extra" are reported as "doc.extra".
    reflection::json::ParseContext member([] { return std::string(".extra"); }, context);
    member.storeError(reflection::json::ParseContext::UNKNOWN_KEY);
    EXPECT_TRUE(reportParseErrors(context, "Manifest", 2));
    EXPECT_TRUE(sink->events.empty());
    ASSERT_EQ(sink->crumbs.size(), 1u);
    EXPECT_EQ(sink->crumbs[0].level.get(), "warning");
    EXPECT_EQ(sink->crumbs[0].category.get(), "parsing");
    const std::string tail = "] Manifest: doc.extra: Unknown key";
    EXPECT_EQ(sink->crumbs[0].message.get().substr(sink->crumbs[0].message.get().size() - tail.size()), tail);
}

TEST_F(ParseErrors, RealErrorsBeyondTheCountAreOnlyLoggedAndOneEventFollows) {
    reflection::json::ParseRootContext context("doc");
    for (const char* location : {".a", ".b", ".c"}) {
        // The member context ends with each turn of the loop, before the report is made, so the
        // error and its location have to be held by the root context.
        reflection::json::ParseContext member([location] { return std::string(location); }, context);
        member.storeError("Expected string value");
    }
    EXPECT_FALSE(reportParseErrors(context, "Manifest", 2));
    ASSERT_EQ(sink->crumbs.size(), 2u);
    EXPECT_EQ(sink->crumbs[0].level.get(), "error");
    // With a count of 2, ".a" and ".b" each give a breadcrumb and its line, and ".c" gives only a
    // line, so there are two breadcrumbs and three lines. The closing event adds no line.
    ASSERT_EQ(sink->lines.size(), 3u);
    EXPECT_NE(sink->lines[2].find("Manifest: doc.c: Expected string value"), std::string::npos);
    ASSERT_EQ(sink->events.size(), 1u);
    const std::string tail = "] Failed json parsing";
    EXPECT_EQ(sink->events[0].substr(sink->events[0].size() - tail.size()), tail);
    EXPECT_EQ(sink->events[0].rfind("[Error: ", 0), 0u);
}

}  // namespace
}  // namespace sentry::test
