// The manifests as the system fetches them: from the loopback content backend, through the
// network queue, read strictly, with the SHA-1 checks the backend's answers must pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/src/net/NetInit.h"
#include "common/src/net/NetQueue.h"
#include "common/src/net/NetRequest.h"
#include "common/src/net/SaveToString.h"
#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/Product.h"
#include "common/src/vorpel/ReleaseSelection.h"
#include "tests/fixtures/content_backend_process.h"
#include "util/LZMADecoder.h"
#include "util/SHA1.h"

namespace {

namespace fs = std::filesystem;
namespace NetRequestStatus = kelmor::net::NetRequestStatus;

// What one finished request left behind, copied out so that the tests need not keep the request
// itself.
struct Fetched {
    std::uint32_t status = NetRequestStatus::Pending;
    int httpStatus = 0;
    std::string body;
};

Fetched fetch(kelmor::net::NetQueue& queue, const std::string& url) {
    Fetched result;
    auto request = std::make_shared<kelmor::net::NetRequest>(url);
    // The handler writes through a pointer to result.body, so result has to stay alive until the
    // transfer ends; the wait below sees to that.
    request->handler = std::make_shared<kelmor::net::SaveToString>(&result.body);
    std::future<void> done = request->done.get_future();
    queue.queue_action(request);
    // Turns the asynchronous queue into a blocking call. The status fields are read only after
    // this, when the request has signalled its end.
    done.wait();
    result.status = request->status;
    result.httpStatus = request->httpStatus;
    return result;
}

class BackendFetch : public ::testing::Test {
protected:
    // Runs once for the whole suite, before the first fixture is built, because the network and
    // the manifest types are set up per process.
    static void SetUpTestSuite() {
        ASSERT_TRUE(kelmor::net::initialize());
        vorpel::init();
    }

    void SetUp() override {
        ASSERT_TRUE(backend.running());
        tree = fs::path(backend.root() + "-tree");
        fs::create_directories(tree / "bin");
        fs::create_directories(tree / "share" / "empty");
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // makeRelease reads the tree. 4000 equal bytes shrink well, which gives this file an lzma
        // download as well as the raw one.
        std::ofstream(tree / "bin" / "run") << std::string(4000, 'x');
        // Adds one bit and keeps the rest; the manifest's executable flag is checked against it
        // later.
        fs::permissions(tree / "bin" / "run", fs::perms::owner_exec, fs::perm_options::add);
        std::ofstream(tree / "share" / "note.txt") << "note";
        fs::create_symlink("bin/run", tree / "run");
        ASSERT_TRUE(backend.makeRelease(tree.string(), "launcher-core", "1.0", {"--progress", "50"}));
        ASSERT_TRUE(backend.makeRelease(tree.string(), "launcher-core", "0.9", {"--position", "last"}));
    }

    void TearDown() override { fs::remove_all(tree); }

    // Each test gets its own backend, so its request log and faults start afresh. Being declared
    // before queue, it is destroyed after it.
    fixtures::ContentBackendProcess backend;
    fs::path tree;
    kelmor::net::NetQueue queue;
};

TEST_F(BackendFetch, ProductManifestThenTheChosenReleaseManifest) {
    Fetched productText = fetch(queue, backend.url(fixtures::ContentBackendProcess::kProductPath));
    ASSERT_EQ(productText.status, NetRequestStatus::Success);
    vorpel::product product = vorpel::product::fromVorpelManifestContents(productText.body);
    ASSERT_TRUE(product.components.has_value());
    // A missing component makes at() throw, which ends the test as a failure.
    const std::vector<vorpel::Release>& releases = product.components->at("launcher-core");
    ASSERT_EQ(releases.size(), 2u);

    // 1.0 is at 50 %, so a stable client takes the fully rolled-out 0.9.
    const vorpel::Release* chosen =
        vorpel::selectSuitableRelease(releases, vorpel::SelectionStrategy::StableVersions, 0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->version.name, "0.9");

    Fetched manifestText = fetch(queue, chosen->manifest.url);
    ASSERT_EQ(manifestText.status, NetRequestStatus::Success);
    // Digest and size come from the product manifest, so this ties the fetched text to the entry
    // that pointed to it.
    EXPECT_EQ(SHA1::from_string(manifestText.body), chosen->manifest.sha1);
    EXPECT_EQ(manifestText.body.size(), chosen->manifest.size);
    std::optional<vorpel::ReleaseManifest> manifest = vorpel::readReleaseManifest(manifestText.body);
    ASSERT_TRUE(manifest.has_value());
    const auto& files = manifest->files;
    // The entries are bin, bin/run, share, share/empty, share/note.txt and run: directories and
    // links count as well as files.
    ASSERT_EQ(files.size(), 6u);
    EXPECT_EQ(files.at("share/empty").type, vorpel::SourceType::Directory);
    EXPECT_EQ(files.at("run").type, vorpel::SourceType::Link);
    EXPECT_EQ(files.at("run").target, std::optional<std::string>("bin/run"));
    const vorpel::SourceEntry& run = files.at("bin/run");
    EXPECT_TRUE(run.executable);
    EXPECT_FALSE(files.at("share/note.txt").executable);
    EXPECT_EQ(files.at("share/note.txt").downloads.count("lzma"), 0u);  // not smaller than 4 bytes

    // Every download serves the bytes its entry names; the lzma one decodes to the raw one.
    std::string served[2];
    const char* forms[2] = {"raw", "lzma"};
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the raw form and index 1 the lzma form; the decoding below relies on that
        // order.
        const vorpel::Downloadable& download = run.downloads.at(forms[i]);
        Fetched content = fetch(queue, download.url);
        ASSERT_EQ(content.status, NetRequestStatus::Success) << forms[i];
        EXPECT_EQ(SHA1::from_string(content.body), download.sha1) << forms[i];
        EXPECT_EQ(content.body.size(), download.size) << forms[i];
        served[i] = content.body;
    }
    std::string decoded;
    // Output arrives in chunks, so it is appended and compared only after finish().
    LZMADecoder decoder([&decoded](std::string_view chunk) {
        decoded.append(chunk);
        return true;
    });
    EXPECT_TRUE(decoder.write(served[1]));
    EXPECT_TRUE(decoder.finish());
    EXPECT_EQ(decoded, served[0]);
    EXPECT_EQ(run.downloads.at("raw").sha1, SHA1::from_string(std::string(4000, 'x')));
    EXPECT_LT(run.downloads.at("lzma").size, run.downloads.at("raw").size);

    const std::vector<std::string> log = backend.requestLog();
    // One request each for the product manifest, the release manifest, the raw file and the lzma
    // file. Making the releases in SetUp adds none.
    ASSERT_EQ(log.size(), 4u);
    // kProductPath has no leading slash, while logged paths and fault paths do, so one is put in
    // front.
    EXPECT_NE(log[0].find(std::string("\"path\": \"/") + fixtures::ContentBackendProcess::kProductPath), std::string::npos);
    EXPECT_NE(log[0].find("\"User-Agent\": \"OrvalinthLauncher/1.0\""), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("\"path\": \"/manifests/launcher-core/0.9.json\""), std::string::npos) << log[1];
}

TEST_F(BackendFetch, FaultsSurfaceAsFailuresOrDigestMismatches) {
    const std::string productUrl = backend.url(fixtures::ContentBackendProcess::kProductPath);
    ASSERT_TRUE(backend.setFault(std::string("/") + fixtures::ContentBackendProcess::kProductPath, "404", "\"count\": 1"));
    Fetched missing = fetch(queue, productUrl);
    EXPECT_EQ(missing.status, NetRequestStatus::Failed);
    // The HTTP status is still filled in when the request as a whole counts as failed.
    EXPECT_EQ(missing.httpStatus, 404);

    Fetched product = fetch(queue, productUrl);  // the fault was for one request only
    ASSERT_EQ(product.status, NetRequestStatus::Success);
    std::optional<vorpel::ProductManifest> manifest = vorpel::readProductManifest(product.body);
    ASSERT_TRUE(manifest.has_value());
    const vorpel::Release& release = manifest->at("launcher-core").front();
    const std::string manifestPath = release.manifest.url.substr(backend.baseUrl().size() - 1);

    // Transfers that look complete to HTTP but carry the wrong bytes fail only the SHA-1 check.
    for (const char* mode : {"corrupt", "drop-no-length"}) {
        // Each fault lasts for one request, so it is set again right before every fetch that
        // should meet it.
        ASSERT_TRUE(backend.setFault(manifestPath, mode, "\"count\": 1"));
        Fetched bad = fetch(queue, release.manifest.url);
        EXPECT_EQ(bad.status, NetRequestStatus::Success) << mode;
        EXPECT_NE(SHA1::from_string(bad.body), release.manifest.sha1) << mode;
    }
    ASSERT_TRUE(backend.setFault(manifestPath, "drop", "\"count\": 1"));
    // Here the queue itself reports the broken transfer, so no digest is needed to reject it.
    EXPECT_EQ(fetch(queue, release.manifest.url).status, NetRequestStatus::Failed);
    // The fault is used up, so the same URL now delivers the right bytes, unaffected by the three
    // bad transfers before.
    Fetched good = fetch(queue, release.manifest.url);
    EXPECT_EQ(SHA1::from_string(good.body), release.manifest.sha1);
}

}  // namespace
