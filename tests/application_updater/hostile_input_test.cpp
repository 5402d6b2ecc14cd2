// The updater executable fed bad input at every door: the product manifest, a release manifest,
// the preference files, the component version file, the command line and a backend that
// misbehaves. Each run must end by itself with its exit status and a record of what was wrong,
// and write nothing outside the component, staging and log folders. (The sanitizer build runs
// the same table against a sanitized program.)
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "filesystem/base_filesystem.h"
#include "tests/application_updater/step_watch.h"
#include "tests/application_updater/updater_run.h"
#include "util/SHA1.h"

namespace {

using namespace kelmor_test;

// Fixture in which only the launcher is behind: its folder says 1.0 while 2.0 is published, and
// the bootstrap and runtime already match their releases. Damage to the launcher's manifests,
// files or download therefore meets an update that is really pending. Arrangements are lambdas,
// not members, which is why the names they need are made public.
class HostileInput : public UpdaterScene {
public:
    // For the table's arrangements.
    using UpdaterScene::backend;
    using UpdaterScene::launcherDir;
    using UpdaterScene::manifestPath;
    using UpdaterScene::releaseManifestPath;
    using UpdaterScene::work;

    // A failed ASSERT in the base SetUp returns only from that function, so the failure is checked
    // before anything is published into a half-built scene.
    void SetUp() override {
        UpdaterScene::SetUp();
        if (HasFatalFailure()) return;
        publish("launcher-bootstrap", BuildConfig.version, kBundle);
        publish("jre-x64", "8u1", kRuntime);
        publish("launcher-core", "2.0", kCore);
        writeTree(runtimeDir(), kRuntime);
        writeFile(runtimeDir() / ".version", "8u1");
        writeTree(launcherDir(), {{"old.txt", "old"}});
        writeFile(launcherDir() / ".version", "1.0");
        // Bounds a run that does not end by itself, which the table then reports through timedOut.
        // It has to stay above what the slow and the very large cases need.
        watch.timeLimit = std::chrono::seconds(100);
    }

    // The path must not start with a slash: joining an absolute path with operator/ would drop the
    // backend's root.
    fs::path served(const std::string& relative) const { return fs::path(backend->root()) / relative; }
    fs::path productFile() const { return served(manifestPath()); }
    fs::path releaseFile() const { return served("manifests/launcher-core/2.0.json"); }

    // Replaces the launcher release manifest, and its digest in the product manifest.
    void replaceReleaseManifest(const std::string& text) {
        // The old digest comes from the file on disk, so it must be taken before that file is
        // overwritten. Updating it in the product manifest keeps the two in agreement, so that a
        // case tests the manifest's content and not a digest mismatch.
        const std::string before = SHA1::from_string(readFile(releaseFile()));
        std::string product = readFile(productFile());
        product.replace(product.find(before), before.size(), SHA1::from_string(text));
        writeFile(productFile(), product);
        writeFile(releaseFile(), text);
    }

    // Every name below the test's folder outside the folders the updater may write.
    std::vector<std::string> outsideNames() const {
        std::vector<std::string> names;
        for (auto it = fs::recursive_directory_iterator(temp.path()); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path p = it->path();
            // The added slash keeps a sibling such as "tmp-x" from passing as something inside
            // "tmp". The goto leaves the inner loop and moves the outer one on to its next entry.
            for (const fs::path& allowed : {launcherDir(), runtimeDir(), tmp, home})
                if (p == allowed || p.native().rfind(allowed.native() + "/", 0) == 0) goto skip;
            names.push_back(p.string());
        skip:;
        }
        return names;
    }

    // Runs the updater to its own end, since kNever sets no step to kill it at. `own` holds the
    // extra command-line arguments of a case.
    StepRun run(std::vector<std::string> own = {}) {
        std::vector<std::string> arguments = updaterArguments(own);
        arguments.front() = NATIVE_UPDATER;
        return watch.run(arguments, bundle,
                         home / "Library" / "Application Support" / "orvalinth" / "updater_log.txt", tmp / "VorpelStaging",
                         StepWatch::kNever);
    }

    StepWatch watch;
};

// A manifest of one file whose size and digest agree with the content "x", so that the path is the
// only thing wrong with it. The path goes in unescaped and must already be valid inside a JSON
// string.
std::string releaseWithFile(const std::string& path) {
    return R"({"files": {")" + path + R"(": {"type": "file", "executable": false, "downloads": {"raw": {"sha1": ")" +
           SHA1::from_string("x") + R"(", "size": 1, "url": "http://127.0.0.1:18765/objects/x"}}}}})";
}

struct HostileCase {
    const char* name;
    std::function<void(HostileInput&)> arrange;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* record;  // a text the log must hold
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileTable : public HostileInput, public ::testing::WithParamInterface<HostileCase> {};

// The names are collected after the arrangement, so that whatever it creates itself is not held
// against the updater.
TEST_P(HostileTable, EndsWithItsStatusAndARecordAndWritesNothingOutside) {
    const HostileCase& c = GetParam();
    c.arrange(*this);
    const std::vector<std::string> before = outsideNames();
    const StepRun result = run(c.arguments);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.log.substr(0, 3000);
    EXPECT_NE(result.log.find(c.record), std::string::npos) << result.log.substr(result.log.find("Error"), 1500);
    EXPECT_EQ(outsideNames(), before);
}

// Balanced brackets, nested(3) being "[[[]]]", so the text is well-formed JSON and only its depth
// is unusual. A depth of 200000 makes 400000 bytes.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A damaged product manifest still ends with 0 and a record in the log, while a launcher release
// that cannot be read or fetched ends with 1. Bad preference and version files do not stop the
// update.
const HostileCase kCases[] = {
    {"ProductManifestOfWrongTypes",
     [](HostileInput& t) { writeFile(t.productFile(), R"({"launcher-core": "2.0", "jre-x64": [1, 2]})"); }, {}, 0,
     "launcher-core"},
    {"ProductManifestNestedDeeply", [](HostileInput& t) { writeFile(t.productFile(), nested(200000)); }, {}, 0,
     "Launcher manifest was not valid while checking for updates."},
    {"ProductManifestWithHugeNumbers",
     [](HostileInput& t) {
         std::string text = readFile(t.productFile());
         const std::size_t at = text.find("\"progress\": 100");
         // The 15 characters are the whole of the text searched for. The new number is legal JSON
         // but far beyond the range of a double, which ends near 1.8e308.
         text.replace(at, 15, "\"progress\": 1e999999");
         writeFile(t.productFile(), text);
     },
     {}, 0, "progress"},
    {"ProductManifestOfFiftyMegabytes",
     [](HostileInput& t) {
         std::string text = readFile(t.productFile());
         const std::string entry = text.substr(text.find("{", text.find("\"launcher-core\"")));
         std::string many = "{\"launcher-core\": [";
         // Cuts out the first release object, relying on its closing brace being indented by four
         // spaces; the 6 takes in the newline, the spaces and the brace. Copies are added until
         // the text reaches 52428800 bytes, and the last one goes in without a comma so that the
         // array stays valid.
         const std::string one = entry.substr(0, entry.find("\n    }") + 6);
         while (many.size() < 50u << 20) many += one + ",";
         many += one + "]}";
         writeFile(t.productFile(), many);
     },
     {}, 0, "launcher-core"},
    {"ProductManifestWithNulInAString",
     [](HostileInput& t) {
         std::string text = readFile(t.productFile());
         const std::size_t at = text.find("\"name\": \"2.0\"");
         // The file receives the six-character escape, not a zero byte, so the NUL appears only
         // once the JSON is decoded. Code that treats the name as a C string would see just "2.0".
         text.replace(at, 13, "\"name\": \"2.0\\u0000../../x\"");
         writeFile(t.productFile(), text);
     },
     {}, 0, "launcher-core"},
    {"ReleaseFileClimbingOut", [](HostileInput& t) { t.replaceReleaseManifest(releaseWithFile("../escaped.txt")); },
     {}, 1, "not a valid manifest"},
    {"ReleaseFileAbsolute", [](HostileInput& t) { t.replaceReleaseManifest(releaseWithFile("/tmp/escaped.txt")); }, {},
     1, "not a valid manifest"},
    {"ReleaseLinkLeadingOut",
     [](HostileInput& t) {
         t.replaceReleaseManifest(R"({"files": {"l": {"type": "link", "target": "../../../../etc/passwd"}}})");
     },
     {}, 1, ""},
    {"ReleaseNameLongerThanTheDiskTakes",
     [](HostileInput& t) { t.replaceReleaseManifest(releaseWithFile(std::string(256, 'n'))); }, {}, 1,
     "not a valid manifest"},
    {"ReleaseLinkChainLongerThanTheSystemFollows",
     [](HostileInput& t) {
         // One link more than the limit, taken from the constant so that the case follows it. With
         // a limit of 3 the chain would be l1, l2, l3, l4 and then ".", four substitutions. Ending
         // at "." means it neither dangles nor loops, so only its length is wrong.
         const int length = kelmor::filesystem::base_filesystem::max_link_substitutions + 1;
         const auto name = [](int i) {
             std::string text = "l";
             text += std::to_string(i);
             return text;
         };
         std::string files;
         for (int i = 1; i <= length; ++i) {
             files += files.empty() ? "\"" : ", \"";
             files += name(i) + R"(": {"type": "link", "target": ")" + (i == length ? "." : name(i + 1)) + "\"}";
         }
         t.replaceReleaseManifest("{\"files\": {" + files + "}}");
     },
     {}, 1, "not a valid manifest"},
    {"ReleaseDigestNotHex",
     [](HostileInput& t) {
         std::string text = readFile(t.releaseFile());
         const std::size_t at = text.find("\"sha1\": \"") + 9;
         // Keeps the 40 characters of a SHA-1 in hex, so that the alphabet is wrong and not the
         // length.
         text.replace(at, 40, std::string(40, 'z'));
         t.replaceReleaseManifest(text);
     },
     {}, 1, "not a valid manifest"},
    {"ReleaseSizeNegative",
     [](HostileInput& t) {
         std::string text = readFile(t.releaseFile());
         const std::size_t at = text.find("\"size\": ") + 8;
         // Replaces everything up to the next comma, however many digits the size has. A negative
         // number is valid JSON, so it has to be refused for its range.
         text.replace(at, text.find(',', at) - at, "-5");
         t.replaceReleaseManifest(text);
     },
     {}, 1, "not a valid manifest"},
    {"ReleaseSourceOfAnotherScheme",
     [](HostileInput& t) {
         std::string text = readFile(t.releaseFile());
         const std::size_t at = text.find("\"url\": \"") + 8;
         // The manifest is accepted with this source, and the run fails only when downloading,
         // hence a different record from the cases above.
         text.replace(at, text.find('"', at) - at, "file:///etc/passwd");
         t.replaceReleaseManifest(text);
     },
     {}, 1, "Some downloads failed, update will not proceed."},
    {"PreferenceFileBinary",
     [](HostileInput& t) { writeFile(t.work / "launcher_profiles.json", std::string("\0\xff\xfe{\"settings\":", 14)); },
     {}, 0, "Vorpel update succeeded"},
    {"PreferenceFileNestedDeeply", [](HostileInput& t) { writeFile(t.work / "launcher_settings.json", nested(100000)); },
     {}, 0, "Vorpel update succeeded"},
    {"VersionFileOfAGigabyte",
     [](HostileInput& t) {
         const int fd = ::open((t.launcherDir() / ".version").c_str(), O_WRONLY | O_TRUNC);
         // Extends the emptied file to 1073741824 zero bytes without writing them, so it takes
         // hardly any disk space where sparse files are supported.
         ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);
         ::close(fd);
     },
     {}, 0, "Vorpel update succeeded"},
    {"VersionFileBinary", [](HostileInput& t) { writeFile(t.launcherDir() / ".version", std::string("\0\x01\xff\n", 4)); },
     {}, 0, "Vorpel update succeeded"},
    // One argument may be 128 KiB at most (the kernel's limit), so a megabyte comes in pieces.
    {"OptionsOfAMegabyte", [](HostileInput&) {}, std::vector<std::string>(8, "--tmpDir=" + std::string(120000, 't')),
     1, "Vorpel update"},
    {"ArgumentsOfAMegabyte", [](HostileInput&) {}, std::vector<std::string>(8, std::string(120000, 'a')), 0,
     "Vorpel update succeeded"},
    {"BackendSlow",
     [](HostileInput& t) {
         // Slow but complete: the whole manifest arrives in the end, so this run must succeed,
         // unlike the endless and cut-off ones below.
         ASSERT_TRUE(t.backend->setFault(t.releaseManifestPath("launcher-core", "2.0"), "slow", "\"rate\": 400"));
     },
     {}, 0, "Vorpel update succeeded"},
    {"BackendEndlessManifest",
     [](HostileInput& t) { ASSERT_TRUE(t.backend->setFault(t.releaseManifestPath("launcher-core", "2.0"), "endless")); },
     {}, 1, "Could not get manifest from vorpel backend."},
    {"BackendEndlessProductManifest",
     [](HostileInput& t) { ASSERT_TRUE(t.backend->setFault("/" + t.manifestPath(), "endless")); }, {}, 0, "manifest"},
    {"BackendEndlessDownload",
     [](HostileInput& t) { ASSERT_TRUE(t.backend->setFault("/objects/" + SHA1::from_string("notes"), "endless")); }, {},
     1, "Some downloads failed, update will not proceed."},
    {"BackendShortBody",
     [](HostileInput& t) { ASSERT_TRUE(t.backend->setFault(t.releaseManifestPath("launcher-core", "2.0"), "drop")); },
     {}, 1, "Could not get manifest from vorpel backend."},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Doors, HostileTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });


}  // namespace
