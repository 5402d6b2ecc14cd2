/*
 * Checks how JSON text becomes a ProductManifest or a ReleaseManifest, and what is reported when
 * it does not. Texts go through readProductManifest, readReleaseManifest or
 * product::fromVorpelManifestContents, while a ReportCapture collects the log lines and error
 * events they cause. Accepted documents are compared field by field. Rejected ones sit in a table
 * that gives the exact messages and their order, so a change of wording or location format in the
 * reader shows up there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/Product.h"
#include "tests/vorpel/ReportCapture.h"

namespace {

using vorpel::ProductManifest;
using vorpel::ReleaseManifest;
using vorpel::SourceType;

// The test framework builds a new fixture for each test, so reports starts afresh every time. As a
// member it is constructed before SetUp calls vorpel::init.
class Manifests : public ::testing::Test {
protected:
    void SetUp() override { vorpel::init(); }
    testsupport::ReportCapture reports;
};

TEST_F(Manifests, ProductManifestReadsEveryFieldAndKeepsReleaseOrder) {
    const std::string text = R"({
      "launcher-core": [
        {"availability": {"group": 4, "progress": 50},
         "manifest": {"sha1": "aa", "size": 12, "url": "http://h/m1.json"},
         "version": {"name": "1.1", "released": "2020-05-07T14:03:09+00:00"}},
        {"Version": {"name": "1.0"}},
        {}
      ],
      "Launcher-Core": [],
      "launcher-java": [{"availability": {"progress": -1}, "manifest": {"size": 1.5}}]
    })";
    std::optional<ProductManifest> manifest = vorpel::readProductManifest(text);
    ASSERT_TRUE(manifest.has_value());
    EXPECT_TRUE(reports.parseErrors().empty());
    // "launcher-core", "Launcher-Core" and "launcher-java" make three.
    ASSERT_EQ(manifest->size(), 3u);  // component names are exact: two spellings, two entries
    const auto& core = manifest->at("launcher-core");
    ASSERT_EQ(core.size(), 3u);
    EXPECT_EQ(core[0].availability.group, 4u);
    EXPECT_EQ(core[0].availability.progress, 50);
    EXPECT_EQ(core[0].manifest.sha1, "aa");
    EXPECT_EQ(core[0].manifest.size, 12u);
    EXPECT_EQ(core[0].manifest.url, "http://h/m1.json");
    EXPECT_EQ(core[0].version.name, "1.1");
    EXPECT_EQ(core[0].version.released, "2020-05-07T14:03:09+00:00");
    EXPECT_EQ(core[1].version.name, "1.0");  // member names match without regard to case
    // The third release is {}: missing members are no error and leave zero numbers and empty
    // strings.
    EXPECT_EQ(core[2].availability.group, 0u);
    EXPECT_EQ(core[2].availability.progress, 0);
    EXPECT_EQ(core[2].manifest.url, "");
    EXPECT_TRUE(manifest->at("Launcher-Core").empty());
    // Unlike group, progress may be negative; the table below shows -1 being refused for group.
    EXPECT_EQ(manifest->at("launcher-java")[0].availability.progress, -1);
    // The text says 1.5: a fraction is accepted for an integer field and cut off, not rounded to
    // 2.
    EXPECT_EQ(manifest->at("launcher-java")[0].manifest.size, 1u);
}

TEST_F(Manifests, EmptyObjectIsAnEngagedEmptyProductManifest) {
    std::optional<ProductManifest> manifest = vorpel::readProductManifest("{}");
    // An engaged optional means the text was read, even with nothing in it. A refused document
    // gives a disengaged one, so callers must test has_value and not just emptiness.
    ASSERT_TRUE(manifest.has_value());
    EXPECT_TRUE(manifest->empty());
    EXPECT_TRUE(reports.parseErrors().empty());
}

TEST_F(Manifests, ReleaseManifestReadsFilesDirectoriesAndLinks) {
    const std::string text = R"({"files": {
      "bin/run": {"type": "file", "executable": true,
                  "downloads": {"raw": {"sha1": "r", "size": 10, "url": "http://h/r"},
                                "RAW": {"sha1": "R", "size": 11, "url": "http://h/R"},
                                "lzma": {"sha1": "l", "size": 5, "url": "http://h/l"}}},
      "bin": {"type": "Directory"},
      "link": {"type": "LINK", "target": "bin/run"},
      "null-target": {"type": "link", "target": null},
      "empty-target": {"type": "lInK", "target": ""},
      "plain": {}
    }})";
    std::optional<ReleaseManifest> manifest = vorpel::readReleaseManifest(text);
    ASSERT_TRUE(manifest.has_value());
    EXPECT_TRUE(reports.parseErrors().empty());
    const auto& files = manifest->files;
    ASSERT_EQ(files.size(), 6u);
    const auto& run = files.at("bin/run");
    EXPECT_EQ(run.type, SourceType::File);
    EXPECT_TRUE(run.executable);
    ASSERT_EQ(run.downloads.size(), 3u);  // download names are exact: raw and RAW both stay
    EXPECT_EQ(run.downloads.at("raw").sha1, "r");
    EXPECT_EQ(run.downloads.at("RAW").size, 11u);
    EXPECT_EQ(run.downloads.at("lzma").url, "http://h/l");
    // A file entry without a target member leaves the optional disengaged.
    EXPECT_FALSE(run.target.has_value());
    EXPECT_EQ(files.at("bin").type, SourceType::Directory);
    // The text spells it "LINK": type names match without regard to case, while paths and download
    // names do not.
    EXPECT_EQ(files.at("link").type, SourceType::Link);
    EXPECT_EQ(files.at("link").target, std::optional<std::string>("bin/run"));
    // null counts as no target, whereas the empty string checked next is a target that is present
    // and empty. Code that uses targets can therefore tell the two apart.
    EXPECT_FALSE(files.at("null-target").target.has_value());
    ASSERT_TRUE(files.at("empty-target").target.has_value());
    EXPECT_EQ(*files.at("empty-target").target, "");
    // With no type given the entry is a file, and it is not executable unless the text says so.
    EXPECT_EQ(files.at("plain").type, SourceType::File);
    EXPECT_FALSE(files.at("plain").executable);
}

// One rejected document and the messages it must cause. The text goes to readProductManifest when
// product is true and to readReleaseManifest otherwise.
struct Unreadable {
    const char* name;
    bool product;  // which reader
    std::string text;
    std::vector<std::string> expected;  // "location: message", in report order
};

// Found by the test framework through the argument's namespace, so a failure prints the case's
// name instead of the raw bytes of the struct.
void PrintTo(const Unreadable& c, std::ostream* out) { *out << c.name; }

class UnreadableDocuments : public ::testing::TestWithParam<Unreadable> {
protected:
    void SetUp() override { vorpel::init(); }
    testsupport::ReportCapture reports;
};

TEST_P(UnreadableDocuments, AreRejectedWithEveryErrorReported) {
    const Unreadable& c = GetParam();
    // The readers return different optional types, so both are reduced to whether they hold a
    // value.
    const bool read = c.product ? vorpel::readProductManifest(c.text).has_value()
                                : vorpel::readReleaseManifest(c.text).has_value();
    EXPECT_FALSE(read);
    std::vector<std::string> expected;
    for (const std::string& e : c.expected) expected.push_back("Error parsing manifest: " + e);
    // Whole lists are compared, so an extra, missing or reordered message fails the case too.
    EXPECT_EQ(reports.parseErrors(), expected);
    EXPECT_EQ(reports.parseErrorEvents(), expected);  // each error is also an error event
}

// Locations start with this name for both kinds of document, release manifests included. After it,
// map keys and array indexes stand in brackets and members follow a dot, as in
// [c][0].manifest.size for the size in the first release of component c.
const std::string kRoot = "ProductManifest.json";

// The range cases sit just past the limits: 4294967296 is 2^32, one more than 32 unsigned bits
// hold, and 2147483648 is 2^31, one more than 32 signed bits hold. In EveryErrorInLocationOrder
// the text has b before a, yet the errors for a come first, and reading goes on after the first
// error. The function at the end names the tests, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, UnreadableDocuments,
    ::testing::Values(
        Unreadable{"ExtraReleaseMember", true, R"({"launcher-core": [{}, {"channel": "beta"}]})",
                   {kRoot + "[launcher-core][1].channel: Unknown key"}},
        Unreadable{"ExtraNestedMember", true, R"({"c": [{"version": {"name": "1", "build": 3}}]})",
                   {kRoot + "[c][0].version.build: Unknown key"}},
        Unreadable{"NegativeGroup", true, R"({"launcher-core": [{"availability": {"group": -1}}]})",
                   {kRoot + "[launcher-core][0].availability.group: Value out of range"}},
        Unreadable{"GroupTooLarge", true, R"({"c": [{"availability": {"group": 4294967296}}]})",
                   {kRoot + "[c][0].availability.group: Value out of range"}},
        Unreadable{"ProgressTooLarge", true, R"({"c": [{"availability": {"progress": 2147483648}}]})",
                   {kRoot + "[c][0].availability.progress: Value out of range"}},
        Unreadable{"SizeAsText", true, R"({"c": [{"manifest": {"size": "12"}}]})",
                   {kRoot + "[c][0].manifest.size: Expected non-negative integer"}},
        Unreadable{"UrlAsNumber", true, R"({"c": [{"manifest": {"url": 5}}]})",
                   {kRoot + "[c][0].manifest.url: Expected string value"}},
        Unreadable{"ComponentNotAnArray", true, R"({"c": {}})", {kRoot + "[c]: Expected array"}},
        Unreadable{"RootNotAnObject", true, R"([])", {kRoot + ": Expected object"}},
        Unreadable{"SameFieldTwiceInDifferentCase", true,
                   R"({"c": [{"manifest": {"sha1": "a", "SHA1": "b"}}]})",
                   {kRoot + "[c][0].manifest.sha1: Field has multiple values"}},
        Unreadable{"EveryErrorInLocationOrder", true,
                   R"({"b": [{"x": 1}], "a": [{"availability": {"group": -1, "progress": "p"}}]})",
                   {kRoot + "[a][0].availability.group: Value out of range",
                    kRoot + "[a][0].availability.progress: Expected integer",
                    kRoot + "[b][0].x: Unknown key"}},
        Unreadable{"TypeNamesNoSourceType", false, R"({"files": {"bin/run": {"type": "pipe"}}})",
                   {kRoot + ".files[bin/run].type: Invalid enum value"}},
        Unreadable{"TypeAsNumber", false, R"({"files": {"a": {"type": 2}}})",
                   {kRoot + ".files[a].type: Expected enum name"}},
        Unreadable{"ExecutableAsNumber", false, R"({"files": {"a": {"executable": 1}}})",
                   {kRoot + ".files[a].executable: Expected boolean value"}},
        Unreadable{"TargetAsNumber", false, R"({"files": {"a": {"target": 1}}})",
                   {kRoot + ".files[a].target: Expected string value"}},
        Unreadable{"DownloadsAsArray", false, R"({"files": {"a": {"downloads": []}}})",
                   {kRoot + ".files[a].downloads: Expected object"}},
        Unreadable{"DownloadExtraMember", false,
                   R"({"files": {"a": {"downloads": {"raw": {"sha1": "x", "md5": "y"}}}}})",
                   {kRoot + ".files[a].downloads[raw].md5: Unknown key"}},
        Unreadable{"ExtraRootMember", false, R"({"files": {}, "version": 1})", {kRoot + ".version: Unknown key"}}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

TEST_F(Manifests, TextThatIsNotJsonReportsTheParserAndAMissingObject) {
    // The third text is well formed except that the key a occurs twice in one object, which must
    // be refused rather than letting one entry win.
    for (const std::string text : {"", "not json", "{\"files\": {\"a\": {}, \"a\": {}}}"}) {
        // All three texts share one fixture, so messages of the previous text would otherwise be
        // counted again.
        reports.clear();
        EXPECT_FALSE(vorpel::readReleaseManifest(text).has_value()) << text;
        const std::vector<std::string> errors = reports.parseErrors();
        ASSERT_GE(errors.size(), 1u) << text;
        // rfind with position 0 tests for a prefix. What follows the prefix is the parser's own
        // wording, which is left open here.
        for (const std::string& error : errors)
            EXPECT_EQ(error.rfind("Error parsing manifest: ProductManifest.json: ", 0), 0u) << error;
        // Empty text gives exactly two messages: the parser's complaint first, then the missing
        // root object.
        if (text.empty()) {
            ASSERT_EQ(errors.size(), 2u);
            EXPECT_EQ(errors.back(), "Error parsing manifest: ProductManifest.json: Expected object");
        }
    }
}

TEST_F(Manifests, ReportsCarryTheirSeverityAndSourceLine) {
    ASSERT_FALSE(vorpel::readProductManifest(R"({"c": [{"extra": 1}]})").has_value());
    ASSERT_EQ(reports.lines().size(), 1u);
    const std::string line = reports.lines()[0];
    EXPECT_EQ(line.rfind("[Error: ", 0), 0u) << line;
    // The number is the line in Manifests.cpp that the report names, so moving the reporting code
    // up or down there requires a change here.
    EXPECT_NE(line.find(" Manifests.cpp(39)] Error parsing manifest: "), std::string::npos) << line;
    ASSERT_EQ(reports.events().size(), 1u);
    EXPECT_EQ(reports.events()[0], line);  // the event carries the whole log line
}

TEST_F(Manifests, ProductFromContents) {
    EXPECT_FALSE(vorpel::product::fromVorpelManifestContents("").components.has_value());
    EXPECT_TRUE(reports.lines().empty());  // empty text is not parsed at all
    // Valid JSON of the wrong shape, a number where an array belongs, also leaves components
    // disengaged, but unlike empty text it is reported.
    EXPECT_FALSE(vorpel::product::fromVorpelManifestContents("{\"c\": 1}").components.has_value());
    // The count covers the whole test so far, so it also confirms that the empty text added
    // nothing.
    EXPECT_EQ(reports.parseErrors().size(), 1u);
    vorpel::product product = vorpel::product::fromVorpelManifestContents(R"({"c": [{"version": {"name": "9"}}]})");
    ASSERT_TRUE(product.components.has_value());
    EXPECT_EQ(product.components->at("c").at(0).version.name, "9");
}

}  // namespace
