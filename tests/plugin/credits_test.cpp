/*
 * Checks the credits built into the program against the libraries it really uses, then the merging
 * of credit texts into a document. The built-in JSON texts are reduced to (name, version) pairs
 * and compared with version macros and functions, libcurl's report at run time, installed packages
 * and the licence files named in creditSources. Tests of getCredits() share one document for the
 * whole process, and one of them appends an entry that stays, so the others must accept additional
 * entries at its end. The mergeCreditsInto tests use documents of their own.
 */
#include "plugin/Credits.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/version.h>
#include <sodium/core.h>
#include <sodium/version.h>
#include <utf8proc.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include KELMOR_LZMA_SDK_VERSION_HEADER
#ifdef KELMOR_SYSTEM_HYDROGEN
#include <hydrogen.h>
#endif
#include "CreditSources.h"
#include "plugin/BuiltInCredits.h"

namespace {

using Entry = std::pair<std::string, std::string>;  // (name, version)

// A text that does not parse is recorded as a failure with the reader's errors, but the calling
// test goes on with whatever was read.
Json::Value parse(const std::string& text) {
    Json::Value root;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
    return root;
}

// Keeps the document's order and any duplicates, which the order tests rely on. A missing
// "libraries" gives an empty list, and a missing name or version an empty string.
std::vector<Entry> entriesOf(const Json::Value& document) {
    std::vector<Entry> entries;
    for (const Json::Value& library : document["libraries"])
        entries.emplace_back(library["name"].asString(), library["version"].asString());
    return entries;
}

std::vector<std::string> namesOf(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
}

// A file that cannot be opened gives an empty text, so comparing it with a licence that has
// content fails.
std::string fileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string commandOutput(const std::string& command) {
    // unique_ptr calls pclose only for a pipe that was opened; after a failed popen the loop is
    // skipped and the output is empty. The command's exit code is not looked at.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

// (name, version) of what this libcurl reports it is built with, read at run time.
std::set<Entry> reportedByCurl() {
    // Asked of the library loaded at run time, which may differ from the one whose headers were
    // compiled in.
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    std::set<Entry> reported{{"libcurl", info->version}};
    // Splits a version text at its spaces. "OpenSSL/3.0.2 (GnuTLS/3.7.3)" gives two entries, as
    // parentheses are dropped and the slash parts name from version. A part without a slash, such
    // as "1.2.11" in the zlib field, is taken as a version and gets the bare name. Null or empty
    // text, for a feature that is not built in, adds nothing.
    auto add = [&](const char* text, const char* bareName) {
        if (!text || !*text) return;
        std::istringstream parts(text);
        for (std::string part; parts >> part;) {
            if (part.front() == '(') part.erase(0, 1);
            if (!part.empty() && part.back() == ')') part.pop_back();
            const auto slash = part.find('/');
            if (slash == std::string::npos)
                reported.emplace(bareName, part);
            else
                reported.emplace(part.substr(0, slash), part.substr(slash + 1));
        }
    };
    add(info->ssl_version, "");
    add(info->libz_version, "zlib");
    // The structure has grown at its end over time, and age tells how far the loaded libcurl fills
    // it. Without the check, an older library would have fields read that it does not provide.
    if (info->age >= CURLVERSION_SECOND) add(info->ares, "c-ares");
    if (info->age >= CURLVERSION_THIRD) add(info->libidn, "libidn2");
    if (info->age >= CURLVERSION_FOURTH) add(info->libssh_version, "");
    if (info->age >= CURLVERSION_FIFTH) add(info->brotli_version, "brotli");
    if (info->age >= CURLVERSION_SIXTH) add(info->nghttp2_version, "nghttp2");
    if (info->age >= CURLVERSION_SIXTH) add(info->quic_version, "");
    if (info->age >= CURLVERSION_EIGHTH) add(info->zstd_version, "zstd");
    if (info->age >= CURLVERSION_NINTH) add(info->hyper_version, "");
    if (info->age >= CURLVERSION_TENTH) add(info->gsasl_version, "");
    return reported;
}

// The list is compared as well as the name because a library can stand in both lists, as libcurl
// does. The result points into the creditSources table, or is null when there is no such source,
// which callers test before using it.
const CreditSource* sourceOf(const std::string& list, const std::string& name) {
    for (const CreditSource& source : creditSources)
        if (list == source.list && name == source.name) return &source;
    return nullptr;
}

TEST(BuiltInCredits, CommonLibrariesComeInTheirFixedOrder) {
    // The crypto library first (ours needs libsodium), then the order the credits have always
    // had for the libraries this build shares with them, then the ones it adds.
#ifdef KELMOR_SYSTEM_HYDROGEN
    const char* crypto = "libhydrogen";
#else
    const char* crypto = "libsodium";
#endif
    const std::vector<std::string> expected{crypto, "Date", "UTF8-CPP", "zlib", "libcurl",
                                            "jsoncpp", "lzma SDK", "utf8proc"};
    EXPECT_EQ(namesOf(entriesOf(parse(COMMON_LICENSES))), expected);
}

TEST(BuiltInCredits, CurlLibrariesAreWhatThisLibcurlReports) {
    const std::vector<Entry> curl = entriesOf(parse(CURL_LICENSES));
    // Compared as sets because the report has no order to match; the next check fixes just the
    // first place, which belongs to libcurl.
    EXPECT_EQ(std::set<Entry>(curl.begin(), curl.end()), reportedByCurl());
    EXPECT_EQ(curl.front(), (Entry{"libcurl", curl_version_info(CURLVERSION_NOW)->version}));
}

TEST(BuiltInCredits, VersionsAreWhatTheBuildUsed) {
    // Libraries that can tell their version, by a macro or a function. Date and UTF8-CPP are not
    // in the map and go the way of the installed package below.
    const std::map<std::string, std::string> used{
#ifdef KELMOR_SYSTEM_HYDROGEN
        {"libhydrogen", std::to_string(hydro_VERSION_MAJOR) + "." + std::to_string(hydro_VERSION_MINOR)},
#else
        {"libsodium", sodium_version_string()},
#endif
        {"zlib", zlibVersion()},
        {"libcurl", curl_version_info(CURLVERSION_NOW)->version},
        {"jsoncpp", JSONCPP_VERSION_STRING},
        {"lzma SDK", MY_VERSION},
        {"utf8proc", utf8proc_version()},
    };
    for (const auto& [name, version] : entriesOf(parse(COMMON_LICENSES))) {
        if (auto known = used.find(name); known != used.end()) {
            EXPECT_EQ(version, known->second) << name;
            continue;
        }
        // Header-only libraries without a version macro: the installed package's version.
        const CreditSource* source = sourceOf("COMMON", name);
        ASSERT_NE(source, nullptr) << name;
        std::string installed = commandOutput(std::string("dpkg-query -W -f='${Version}' ") + source->package);
        // A Debian version may begin with an epoch and a colon: "1:3.0.1-2" becomes "3.0.1-2",
        // which then starts with the credited "3.0.1".
        if (const auto colon = installed.find(':'); colon != std::string::npos) installed.erase(0, colon + 1);
        // An uninstalled package gives no output and stops here; the check also keeps the index
        // used below within the string.
        ASSERT_GE(installed.size(), version.size()) << name;
        EXPECT_EQ(installed.substr(0, version.size()), version) << name << " from " << installed;
        if (installed.size() > version.size()) {
            // The credited version has to end where a part of the package version ends. "3.0.1"
            // fits "3.0.1-2" but not "3.0.12-1", where the next character is a digit.
            EXPECT_NE(std::string("+-~.").find(installed[version.size()]), std::string::npos) << installed;
        }
    }
}

TEST(BuiltInCredits, EveryEntryHasItsFourFieldsAndItsPackagesLicenceText) {
    // The names given here must match the list field of creditSources, or sourceOf finds nothing.
    for (const auto& [list, text] : {std::pair{"COMMON", COMMON_LICENSES}, std::pair{"CURL", CURL_LICENSES}}) {
        for (const Json::Value& library : parse(text)["libraries"]) {
            const std::string name = library["name"].asString();
            // jsoncpp returns member names sorted, so the expected list is alphabetical; a missing
            // key and an additional one both fail.
            EXPECT_EQ(library.getMemberNames(), (std::vector<std::string>{"license", "name", "url", "version"}));
            for (const char* key : {"license", "name", "url", "version"})
                EXPECT_FALSE(library[key].asString().empty()) << name << " " << key;
            // rfind with position 0 tries the start alone, which makes it a test for a prefix.
            EXPECT_EQ(library["url"].asString().rfind("http", 0), 0u) << name;
            const CreditSource* source = sourceOf(list, name);
            ASSERT_NE(source, nullptr) << list << " " << name;
            // The licence has to equal the whole file, line ends included.
            EXPECT_EQ(library["license"].asString(), fileText(source->licenseFile)) << name;
        }
    }
}

TEST(Credits, TheDocumentHoldsTheCommonEntriesThenWhatLibcurlAdds) {
    std::vector<Entry> expected = entriesOf(parse(COMMON_LICENSES));
    // Starts with the common entries, so that insert() reports true just for pairs not yet listed.
    // libcurl stands in both lists with the same version and is expected once, while a known name
    // with another version would be expected as a further entry.
    std::set<Entry> known(expected.begin(), expected.end());
    for (const Entry& entry : entriesOf(parse(CURL_LICENSES)))
        if (known.insert(entry).second) expected.push_back(entry);

    const std::vector<Entry> written = entriesOf(parse(getSerializedCredits()));
    // Entries merged by another test may follow the built-in ones, so only the beginning is
    // compared; this check keeps that range inside the vector.
    ASSERT_GE(written.size(), expected.size());
    EXPECT_EQ(std::vector<Entry>(written.begin(), written.begin() + expected.size()), expected);
    EXPECT_EQ(getCredits().libraries.size(), written.size());
}

TEST(Credits, WrittenEntriesListTheirKeysInSortedOrderWithTabs) {
    const std::string text = getSerializedCredits();
    // Fixes the exact layout of the opening: tabs for indentation, a space on both sides of the
    // colon and the bracket on its own line.
    EXPECT_EQ(text.rfind("{\n\t\"libraries\" : \n\t[\n\t\t{\n\t\t\t\"license\" : ", 0), 0u) << text.substr(0, 80);
    const Json::Value root = parse(text);
    EXPECT_EQ(root.getMemberNames(), std::vector<std::string>{"libraries"});
    for (const Json::Value& library : root["libraries"])
        EXPECT_EQ(library.getMemberNames(), (std::vector<std::string>{"license", "name", "url", "version"}));
    // Member names of a parsed value come back sorted whatever the text looked like, so the
    // written order is checked by position in the text itself. Quotes inside a licence are
    // escaped, so these searches cannot stop within one.
    const auto license = text.find("\"license\""), name = text.find("\"name\""), url = text.find("\"url\""),
               version = text.find("\"version\"");
    EXPECT_LT(license, name);
    EXPECT_LT(name, url);
    EXPECT_LT(url, version);
}

TEST(Credits, ConcurrentFirstUsersShareOneDocument) {
    std::vector<const Credits*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes to its own slot, and the vector has its full size from the start, so the
    // references stay valid and no lock is needed. The slots are read after the joins.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &getCredits(); });
    for (auto& thread : threads) thread.join();
    for (const Credits* document : seen) EXPECT_EQ(document, seen.front());
    EXPECT_FALSE(seen.front()->libraries.empty());
}

TEST(Credits, MergeIntoTheProcessDocumentAppendsANewLibrary) {
    // Counted first because the number of built-in entries depends on the build.
    const std::size_t before = getCredits().libraries.size();
    mergeCredits(R"({"libraries": [{"name": "kelmor-merge-probe", "version": "1", "url": "u", "license": "l"}]})");
    // A null text is accepted and changes nothing, so the count below rises by one and not more.
    mergeCredits(nullptr);
    ASSERT_EQ(getCredits().libraries.size(), before + 1);
    EXPECT_EQ(getCredits().libraries.back().name, "kelmor-merge-probe");
    // The serialized text is asked for after the merge and has to show the new entry, so it cannot
    // be a copy kept from before.
    EXPECT_NE(getSerializedCredits().find("kelmor-merge-probe"), std::string::npos);
}

struct MergeCase {
    const char* what;
    const char* text;
    std::vector<Entry> after;  // the document's (name, version) pairs once merged
};

// Two entries are the same library when name and version match exactly, including case. The url
// and the licence text do not count, and the entry already present is kept.
TEST(MergeCredits, KeepsTheFirstEntryOfEachNameAndVersion) {
    const char* start = R"({"libraries": [{"name": "zlib", "version": "1.2.11", "url": "z", "license": "zlib"}]})";
    const MergeCase cases[] = {
        {"another version of a known library is added",
         R"({"libraries": [{"name": "zlib", "version": "1.3", "url": "z", "license": "zlib"}]})",
         {{"zlib", "1.2.11"}, {"zlib", "1.3"}}},
        {"the same version with another licence text is not",
         R"({"libraries": [{"name": "zlib", "version": "1.2.11", "url": "other", "license": "other"}]})",
         {{"zlib", "1.2.11"}}},
        {"two equal entries of one text add only the first",
         R"({"libraries": [{"name": "a", "version": "1", "url": "first", "license": "x"},
                           {"name": "a", "version": "1", "url": "second", "license": "y"}]})",
         {{"zlib", "1.2.11"}, {"a", "1"}}},
        {"text that is not JSON adds nothing", "this is not JSON", {{"zlib", "1.2.11"}}},
        {"names differing only in case are different libraries",
         R"({"libraries": [{"name": "ZLIB", "version": "1.2.11", "url": "z", "license": "zlib"}]})",
         {{"zlib", "1.2.11"}, {"ZLIB", "1.2.11"}}},
    };
    for (const MergeCase& test : cases) {
        // A new document for each case keeps one merge from affecting the next. The starting entry
        // enters through the same function, so each case also merges into an empty document first.
        Credits document;
        mergeCreditsInto(document, start);
        mergeCreditsInto(document, test.text);
        std::vector<Entry> after;
        // Entries are compared in document order, so a new library has to come after those already
        // there.
        for (const LicenseInfo& entry : document.libraries) after.emplace_back(entry.name, entry.version);
        EXPECT_EQ(after, test.after) << test.what;
    }
}

TEST(MergeCredits, AppendedEntriesKeepAllFourFields) {
    Credits document;
    mergeCreditsInto(document, R"({"libraries": [{"name": "a", "version": "1", "url": "first", "license": "x"},
                                                 {"name": "a", "version": "1", "url": "second", "license": "y"}]})");
    ASSERT_EQ(document.libraries.size(), 1u);
    // The pairs compared in the table above cannot tell which of two equal entries was kept; the
    // url and licence can, and they show that it is the first one, unchanged.
    EXPECT_EQ(document.libraries[0].url, "first");
    EXPECT_EQ(document.libraries[0].license, "x");
}

// Unknown keys, one inside the entry and one beside the list, do not cost the entry that was read,
// whereas text that is not JSON at all adds nothing.
TEST(MergeCredits, ATextWithAStrayKeyStillAddsTheEntriesThatWereRead) {
    Credits document;
    mergeCreditsInto(document, R"({"libraries": [{"name": "a", "version": "1", "url": "u", "license": "l",
                                                  "extra": true}], "other": 1})");
    ASSERT_EQ(document.libraries.size(), 1u);
    EXPECT_EQ(document.libraries[0].name, "a");
}

}  // namespace
