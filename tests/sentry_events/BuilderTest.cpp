// The event and breadcrumb builders: what they record, what they log, and in which order.
#include "common/src/utils/SentryBuilders.h"

#include "common/src/utils/SentryUtils.h"
#include "tests/sentry_events/RecordCapture.h"

namespace sentry::test {
namespace {

using Builders = RecordTest;

// A Debug record leaves nothing behind, whether it is made by the functions or by the macros. All
// three lists are checked, so a dropped record that still wrote its attached line would fail here.
TEST_F(Builders, DebugBuilderRecordsNothing) {
    logMessage(Severity::Debug, __FILE__, __LINE__) << "dropped " << 42;
    logBreadCrumb(Severity::Debug, __FILE__, __LINE__, Category::network, "default") << "dropped";
    SENTRY_EVENT(Debug) << KELMOR_LOG(Debug) << "dropped";
    SENTRY_BREADCRUMB(Debug, config) << KELMOR_LOG(Debug).hide() << "dropped";
    // The attached line decides here: the event is an Error, but its Debug line is disabled, so
    // neither an event nor a line comes out. The opposite pairing, a Debug record with an enabled
    // line, does record, as a later test shows.
    SENTRY_EVENT(Error) << KELMOR_LOG(Debug) << "a disabled line makes an empty record";
    EXPECT_TRUE(sink->events.empty());
    EXPECT_TRUE(sink->crumbs.empty());
    EXPECT_TRUE(sink->lines.empty());
}

TEST_F(Builders, EventTextStartsWithTheCallSite) {
    // The number is taken once and handed on, so the expected text can be built from the same
    // variable and survives edits that move the test.
    const unsigned bare = __LINE__;
    logMessage(Severity::Error, "/some/where/Caller.cpp", bare);
    logMessage(Severity::Warning, "Caller.cpp", 7) << "x " << 3;
    // The named severities run from 0 to 4, so 9 has no name and is shown as INVALID. The path "/"
    // has nothing behind its last slash, and the text then keeps the slash.
    logMessage(static_cast<Severity>(9), "/", 1) << "odd";
    ASSERT_EQ(sink->events.size(), 3u);
    // The folders are cut from the call site, and the space behind the bracket stays even when
    // nothing is streamed.
    EXPECT_EQ(sink->events[0], "[Error: Caller.cpp(" + std::to_string(bare) + ")] ");
    EXPECT_EQ(sink->events[1], "[Warning: Caller.cpp(7)] x 3");
    EXPECT_EQ(sink->events[2], "[INVALID: /(1)] odd");
    EXPECT_TRUE(sink->lines.empty());
}

TEST_F(Builders, AttachedLineGivesTheRecordItsWholeTextAndIsWrittenAfterIt) {
    SENTRY_EVENT(Error) << KELMOR_LOG(Error) << "disk " << "full";
    SENTRY_BREADCRUMB(Info, network) << KELMOR_LOG(Info) << "step " << 2;
    // A line without any text of its own still gives an event and a log line, both holding just
    // the head.
    SENTRY_EVENT(Error) << KELMOR_LOG(Warning);
    ASSERT_EQ(sink->events.size(), 2u);
    ASSERT_EQ(sink->crumbs.size(), 1u);
    ASSERT_EQ(sink->lines.size(), 3u);
    EXPECT_EQ(sink->events[0], sink->lines[0]);
    EXPECT_EQ(sink->crumbs[0].message.get(), sink->lines[1]);
    EXPECT_EQ(sink->events[1], sink->lines[2]);
    EXPECT_EQ(sink->lines[0].rfind("[Error: ", 0), 0u);
    EXPECT_NE(sink->lines[0].find("BuilderTest.cpp("), std::string::npos);
    // The head holds a source line number that moves with edits, so only the end is compared: ")]
    // " has 3 characters and "disk full" has 9, which makes 12.
    EXPECT_EQ(sink->lines[0].substr(sink->lines[0].size() - 12), ")] disk full");
    EXPECT_EQ(sink->lines[2].substr(sink->lines[2].size() - 3), ")] ");  // head only
    // The separate lists can't show how records and lines interleave, so the shared sequence is
    // compared. Each statement hands over its record first, then writes its line, before the next
    // statement begins.
    const std::vector<std::string> order = {"event:" + sink->lines[0], "line:" + sink->lines[0],
                                            "crumb:" + sink->lines[1], "line:" + sink->lines[1],
                                            "event:" + sink->lines[2], "line:" + sink->lines[2]};
    EXPECT_EQ(sink->sequence, order);
}

TEST_F(Builders, LineAttachedLateReplacesTheOwnTextAndALaterLineEndsTheEarlierOne) {
    // The text streamed before the line was attached is lost: the event equals the log line, which
    // ends in "from the line" right behind its head.
    SENTRY_EVENT(Error) << "own text " << 1 << KELMOR_LOG(Error) << "from the line";
    SENTRY_BREADCRUMB(Info, network) << KELMOR_LOG(Info) << "first" << KELMOR_LOG(Warning) << "second";
    // The record is Debug, yet it is recorded because the line attached to it is enabled. What was
    // streamed before the line is dropped with the record's own text.
    logMessage(Severity::Debug, "d.cpp", 1) << "ignored " << KELMOR_LOG(Error) << "an enabled line records";
    ASSERT_EQ(sink->events.size(), 2u);
    ASSERT_EQ(sink->crumbs.size(), 1u);
    // Three statements give four lines, since the breadcrumb attaches two: its lines are at 1 and
    // 2, and the last event's line is at 3.
    ASSERT_EQ(sink->lines.size(), 4u);
    EXPECT_EQ(sink->events[0], sink->lines[0]);
    EXPECT_EQ(sink->lines[0].substr(sink->lines[0].size() - 16), ")] from the line");
    // The first line goes out when the second is attached; the record carries the second.
    EXPECT_EQ(sink->lines[1].substr(sink->lines[1].size() - 8), ")] first");
    EXPECT_EQ(sink->lines[2].rfind("[Warning: ", 0), 0u);
    EXPECT_EQ(sink->crumbs[0].message.get(), sink->lines[2]);
    EXPECT_EQ(sink->events[1], sink->lines[3]);
    EXPECT_EQ(sink->lines[3].substr(sink->lines[3].size() - 26), ")] an enabled line records");
}

TEST_F(Builders, HiddenLineNeverReachesTheRecordInTheClear) {
    SENTRY_EVENT(Error) << KELMOR_LOG(Error).hide() << "token s3cr3t";
    SENTRY_BREADCRUMB(Info, config) << KELMOR_LOG(Info).hide() << "token s3cr3t";
    ASSERT_EQ(sink->events.size(), 1u);
    ASSERT_EQ(sink->crumbs.size(), 1u);
    ASSERT_EQ(sink->lines.size(), 2u);
    // Both records and both log lines are searched, since the hidden text could get out through
    // either path.
    for (const std::string& text : {sink->events[0], sink->crumbs[0].message.get(), sink->lines[0], sink->lines[1]})
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    // Cutting the 8 characters of "[hidden]" off the end leaves the head. The next check joins the
    // two again, which proves that the event really ended in that text.
    const std::string head = sink->events[0].substr(0, sink->events[0].size() - std::string("[hidden]").size());
    EXPECT_EQ(sink->events[0], head + "[hidden]");
    EXPECT_EQ(head.substr(head.size() - 3), ")] ");
    EXPECT_EQ(sink->lines[0].rfind(head, 0), 0u);  // the written line has the same head
}

TEST_F(Builders, BreadcrumbCarriesLevelCategoryTypeAndTime) {
    // The clock is read before and after the two calls, so the test can bound the breadcrumb's
    // time without knowing it. The bounds are inclusive because all readings often fall in the
    // same second.
    const std::int64_t before = secondsSinceEpoch();
    logBreadCrumb(Severity::Warning, "f.cpp", 3, Category::update, "default") << "w";
    logBreadCrumb(Severity::Exception, "f.cpp", 4, Category::orvalinthservices, "custom") << "e";
    const std::int64_t after = secondsSinceEpoch();
    ASSERT_EQ(sink->crumbs.size(), 2u);
    const details::SentryBreadCrumb& warning = sink->crumbs[0];
    // The level field uses the lower-case table text, while the message head of the same
    // breadcrumb spells the severity "Warning".
    EXPECT_EQ(warning.level.get(), "warning");
    EXPECT_EQ(warning.category.get(), "update");
    EXPECT_EQ(warning.type.get(), "default");
    EXPECT_EQ(warning.message.get(), "[Warning: f.cpp(3)] w");
    EXPECT_GE(warning.timestamp.get(), before);
    EXPECT_LE(warning.timestamp.get(), after);
    EXPECT_EQ(sink->crumbs[1].level.get(), "exception");
    EXPECT_EQ(sink->crumbs[1].category.get(), "orvalinthservices");
    EXPECT_EQ(sink->crumbs[1].type.get(), "custom");
}

TEST_F(Builders, PathsAreShortenedToRootAndLeafUnlessTheFilterTouchesThem) {
    using kelmor::filesystem::path;
    // The shown form is the root, then "/.../", then the last part. For "/a/b/c.txt" the root is
    // "/", hence the two slashes in front; "a/b.txt" has no root and gets one slash. A bare root
    // and an empty path are left as they are.
    const std::pair<path, std::string> cases[] = {
        {path::fromUnixyPath("/a/b/c.txt"), "//.../c.txt"},
        {path::fromUnixyPath("a/b.txt"), "/.../b.txt"},
        {path::fromUnixyPath("/"), "/"},
        {path(), ""},
    };
    for (const auto& [file, shown] : cases) logBreadCrumb(Severity::Info, "f.cpp", 1, Category::file, "default") << file;
    // This is set only after the four plain cases, so they run with a filter that changes nothing.
    sink->filterFrom = "secret";
    logBreadCrumb(Severity::Info, "f.cpp", 1, Category::file, "default") << path::fromUnixyPath("/home/secret/x.txt");
    // The filter is still set, but this path doesn't contain "secret", so it is shortened as
    // before. That also shows the shortening applies to text streamed into an attached line.
    SENTRY_BREADCRUMB(Info, file) << KELMOR_LOG(Info) << "log " << path::fromUnixyPath("/var/log/launcher_log.txt");

    ASSERT_EQ(sink->crumbs.size(), 6u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sink->crumbs[i].message.get(), "[Info: f.cpp(1)] " + cases[i].second);
    // A path the filter changes is shown in full with the replacement in it, not cut to its root
    // and last part.
    EXPECT_EQ(sink->crumbs[4].message.get(), "[Info: f.cpp(1)] /home/[filtered]/x.txt");
    ASSERT_EQ(sink->lines.size(), 1u);
    const std::string tail = "log //.../launcher_log.txt";
    EXPECT_EQ(sink->lines[0].substr(sink->lines[0].size() - tail.size()), tail);
}

TEST_F(Builders, KeepingSinkHoldsRecordsWhenNoClientIsInstalled) {
    // This takes out the capturing sink that SetUp installed, and the keeping sink becomes the
    // current one. TearDown puts back whatever was installed before the test.
    installRecordSink(nullptr);
    const std::shared_ptr<KeepingSink> keeping = keepingSink();
    // The keeping sink may already hold events from earlier in the process, so the test compares
    // against this count and looks at the last breadcrumb only.
    const std::size_t eventsBefore = keeping->eventCount();
    logBreadCrumb(Severity::Info, "k.cpp", 1, Category::test, "default") << "kept crumb";
    logMessage(Severity::Error, "k.cpp", 2) << "kept event";
    const details::SentryMessage event = keeping->event();
    EXPECT_EQ(keeping->eventCount(), eventsBefore + 1);
    // The message is optional, and the next check dereferences it, so the test must stop here if
    // it is absent.
    ASSERT_TRUE(event.message.get().has_value());
    EXPECT_EQ(*event.message.get(), "[Error: k.cpp(2)] kept event");
    EXPECT_EQ(event.breadcrumbs.at("values").back().message.get(), "[Info: k.cpp(1)] kept crumb");
    EXPECT_EQ(recordSink(), keeping);
}

}  // namespace
}  // namespace sentry::test
