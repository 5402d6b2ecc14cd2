// HTTPS against a loopback server with a self-signed certificate: trust, pinning, redirects.
#include <cstdlib>
#include <filesystem>

#include "common/src/net/CurlWrap.h"
#include "tests/net/NetTestSupport.h"

namespace kelmor::net::test {
namespace {

// The certificate is made once for the suite and kept in static members, because a key pair and
// its files can serve all the tests. The server and the queue are made anew for each test, so no
// connection, request or queue state passes from one test to the next.
class Tls : public sentry::test::RecordTest {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/net_tls_XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        certificate_ = kelmor::testing::makeSelfSignedCertificate(folder_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    void SetUp() override {
        RecordTest::SetUp();
        // libcurl takes proxies from the environment; with one set, requests for the loopback
        // server could go to the proxy instead.
        clearProxyVariables();
        ASSERT_TRUE(kelmor::net::initialize());
        ASSERT_TRUE(certificate_.ok) << "openssl could not make a certificate";
        server = std::make_unique<kelmor::testing::LoopbackServer>(
            kelmor::testing::LoopbackServer::Tls{certificate_.certFile, certificate_.keyFile});
        ASSERT_TRUE(server->running());
        // The queue gets the certificate file as its trust store, which is what lets a self-signed
        // server pass; a queue made without it refuses the same server.
        queue = std::make_unique<NetQueue>(certificate_.certFile);
    }
    void TearDown() override {
        // CURLOPT_LASTENTRY marks the end of libcurl's option list and is not an option to set, so
        // refusing it ends an earlier refusal. It is done here as well because a failed ASSERT
        // leaves a test before its own reset.
        CurlWrap::testing::refuseOption(CURLOPT_LASTENTRY);
        // The queue goes before the server that its requests talk to.
        queue.reset();
        server.reset();
        RecordTest::TearDown();
    }

    static inline std::string folder_;
    static inline kelmor::testing::SelfSignedCertificate certificate_;
    std::unique_ptr<kelmor::testing::LoopbackServer> server;
    std::unique_ptr<NetQueue> queue;
};

TEST_F(Tls, TrustedCertificateServesTheBody) {
    std::string body;
    auto request = savingRequest(server->url("/status/200"), &body);
    ASSERT_TRUE(runToCompletion(*queue, request));
    EXPECT_EQ(request->status, NetRequestStatus::Success);
    EXPECT_EQ(body, "status 200");

    // The default trust store does not know the certificate.
    NetQueue untrusting;
    auto refused = std::make_shared<NetRequest>(server->url("/status/200"));
    ASSERT_TRUE(runToCompletion(untrusting, refused));
    EXPECT_EQ(refused->status, NetRequestStatus::Failed);
    // The handshake fails before an HTTP response exists, so there is no status to report.
    EXPECT_EQ(refused->httpStatus, 0);
}

TEST_F(Tls, PinnedKeysAdmitOnlyTheServersKey) {
    std::string pinnedBody;
    auto pinned = savingRequest(server->url("/status/200"), &pinnedBody);
    // One matching pin in the list is enough; the server's key stands second here.
    pinned->pinnedPublicKeys = {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", certificate_.publicKeyPin};
    std::string wrongBody;
    auto wrong = savingRequest(server->url("/status/200"), &wrongBody);
    wrong->pinnedPublicKeys = {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="};
    // The accepted request runs first, so the second also shows that pins belong to a request:
    // success with one list does not admit another request to the same server.
    for (const auto& request : {pinned, wrong}) ASSERT_TRUE(runToCompletion(*queue, request));
    EXPECT_EQ(pinned->status, NetRequestStatus::Success);
    EXPECT_EQ(pinnedBody, "status 200");
    EXPECT_EQ(wrong->status, NetRequestStatus::Failed);
    EXPECT_EQ(wrongBody, "");
    EXPECT_FALSE(wrong->errorText.empty());
}

TEST_F(Tls, TransferThatCannotBePinnedNeverStarts) {
    CurlWrap::testing::refuseOption(CURLOPT_PINNEDPUBLICKEY);
    auto request = std::make_shared<NetRequest>(server->url("/status/200"));
    request->pinnedPublicKeys = {certificate_.publicKeyPin};
    auto unpinned = std::make_shared<NetRequest>(server->url("/status/201"));
    for (const auto& r : {request, unpinned}) ASSERT_TRUE(runToCompletion(*queue, r));
    EXPECT_EQ(request->status, NetRequestStatus::Failed);
    EXPECT_EQ(request->httpStatus, -100);
    EXPECT_EQ(unpinned->status, NetRequestStatus::Success);  // no pins asked, nothing refused
    CurlWrap::testing::refuseOption(CURLOPT_LASTENTRY);
    std::string stats;
    ASSERT_TRUE(runToCompletion(*queue, savingRequest(server->url("/stats"), &stats)));
    // The server's own count shows that no request went out, which the failed status alone would
    // not. A path without an entry reads as a null value, and asInt() turns that into 0.
    EXPECT_EQ(parseJson(stats)["hits"]["/status/200"].asInt(), 0);
    // One event for two requests: the request without pins logs nothing.
    ASSERT_EQ(sink->events.size(), 1u);
    const std::string text = "NetQueue: failed to pin certificates... we are slightly less safe.";
    EXPECT_EQ(sink->events[0].substr(sink->events[0].size() - text.size()), text);
    EXPECT_EQ(sink->events[0].rfind("[Error: ", 0), 0u);
}

TEST_F(Tls, SecureTransferIsNeverRedirectedToPlainHttp) {
    kelmor::testing::LoopbackServer plain;
    ASSERT_TRUE(plain.running());
    auto request = std::make_shared<NetRequest>(server->url("/to?url=" + plain.url("/status/200")));
    ASSERT_TRUE(runToCompletion(*queue, request));
    EXPECT_EQ(request->status, NetRequestStatus::Failed);
    // The 302 is the secure server's own answer; the request ends there and keeps that status.
    EXPECT_EQ(request->httpStatus, 302);

    // The same redirect between two plain servers is followed.
    kelmor::testing::LoopbackServer other;
    auto followed = std::make_shared<NetRequest>(other.url("/to?url=" + plain.url("/status/200")));
    ASSERT_TRUE(runToCompletion(*queue, followed));
    EXPECT_EQ(followed->status, NetRequestStatus::Success);
    EXPECT_EQ(followed->httpStatus, 200);

    // The target's hit count tells whether the refused redirect reached it before the request was
    // failed.
    std::string stats;
    NetQueue statsQueue;
    ASSERT_TRUE(runToCompletion(statsQueue, savingRequest(plain.url("/stats"), &stats)));
    EXPECT_EQ(parseJson(stats)["hits"]["/status/200"].asInt(), 1);  // only the plain-to-plain one
}

}  // namespace
}  // namespace kelmor::net::test
