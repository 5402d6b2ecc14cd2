// The build constants: the values the build set, their forms, and that they can be read
// from static initialisers and destructors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "application/BuildConfig.h"
#include "tests/fixtures/temp_folder.h"

namespace {

// True when `text` has the form of `pattern`: '#' stands for a decimal digit, '?' for a
// lower-case hexadecimal digit, '*' for any run of characters without '/', and every other
// character for itself.
bool hasForm(std::string_view text, std::string_view pattern) {
    // The match covers the whole text, not a prefix: once the pattern is used up, leftover text
    // makes it fail.
    if (pattern.empty()) return text.empty();
    const char p = pattern.front();
    if (p == '*') {
        for (std::size_t n = 0; n <= text.size(); ++n) {
            if (hasForm(text.substr(n), pattern.substr(1))) return true;
            // This test comes after the attempt at length n, so a run may stop right before a '/'
            // but never take it in.
            if (n < text.size() && text[n] == '/') return false;
        }
        return false;
    }
    // A text shorter than its pattern ends here; `front()` on an empty view would be undefined.
    if (text.empty()) return false;
    const char c = text.front();
    const bool ok = p == '#'   ? (c >= '0' && c <= '9')
                    : p == '?' ? ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                               : c == p;
    return ok && hasForm(text.substr(1), pattern.substr(1));
}

TEST(BuildConfig, HoldsTheValuesTheBuildSet) {
    EXPECT_STREQ(BuildConfig.version, KELMOR_BUILD_NUMBER);
    EXPECT_STREQ(BuildConfig.buildTime, KELMOR_BUILD_TIME);
    EXPECT_STREQ(BuildConfig.commitHash, KELMOR_COMMIT_HASH);
    EXPECT_STREQ(BuildConfig.updateManifestURL, KELMOR_UPDATE_MANIFEST_URL);
    EXPECT_STREQ(BuildConfig.javaMainClass, KELMOR_JAVA_MAIN_CLASS);
    EXPECT_STREQ(BuildConfig.appDataName, KELMOR_APP_DATA_NAME);
    EXPECT_STREQ(BuildConfig.shortLinkURL, KELMOR_SHORT_LINK_URL);
    EXPECT_STREQ(BuildConfig.secondLauncherType, KELMOR_SECOND_LAUNCHER_TYPE);
}

TEST(BuildConfig, TextsHaveTheirForms) {
    const std::string hex40(40, '?');
    EXPECT_TRUE(hasForm(BuildConfig.commitHash, hex40)) << BuildConfig.commitHash;
    EXPECT_TRUE(hasForm(BuildConfig.buildTime, "####-##-##T##:##:##Z")) << BuildConfig.buildTime;
    const std::string url = BuildConfig.updateManifestURL;
    const std::string path = "/v1/products/launcher/" + hex40 + "/mac-os.json";
    // Since '*' cannot cross a '/', it covers just the host and an optional port, and the path has
    // to follow at once.
    EXPECT_TRUE(hasForm(url, "https://*" + path) || hasForm(url, "http://*" + path)) << url;
}

// `std::getline` yields no extra entry for a final newline, while an empty line in the middle is
// kept, so an empty constant still takes its place in the comparison.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(BuildConfig, ReadableWhileTheProgramStartsAndEnds) {
    kelmor_test::TempFolder folder;
    const std::string file = folder / "snapshot.txt";
    const std::string command = std::string(APPLICATION_BUILD_CONFIG_PROBE) + " " + file;
    const int status = std::system(command.c_str());
    // `std::system` returns a wait status, not an exit code, so the exit code counts only after
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::vector<std::string> expected = {
        BuildConfig.version,       BuildConfig.buildTime,   BuildConfig.commitHash,   BuildConfig.updateManifestURL,
        BuildConfig.javaMainClass, BuildConfig.appDataName, BuildConfig.shortLinkURL, BuildConfig.secondLauncherType};
    // The probe has to write 18 lines: "start", the eight values, "exit", and the same eight
    // values again.
    std::vector<std::string> want = {"start"};
    want.insert(want.end(), expected.begin(), expected.end());
    want.push_back("exit");
    want.insert(want.end(), expected.begin(), expected.end());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(lines(text.str()), want);
}

}  // namespace
