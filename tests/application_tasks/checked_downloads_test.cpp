// The checked download handlers over the network queue against the loopback content backend:
// four transfers at most, a digest of the bytes as served, and what each outcome leaves behind.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <cstdlib>

#include "application/tasks/CheckedDownloads.h"
#include "tests/application_tasks/UpdateRunner.h"

namespace update_test {
namespace {

namespace NetRequestStatus = kelmor::net::NetRequestStatus;

// An LZMA-alone stream of `data`, made by xz in `folder`.
std::string lzmaAlone(const std::string& data, const fs::path& folder) {
    // The input and output names are fixed, so a second call in the same folder overwrites the
    // first pair. The path goes into the shell command between single quotes and so must not
    // contain one.
    const fs::path plain = folder / "lzma-input";
    writeFile(plain, data);
    const std::string command = "xz --format=lzma -6 -c '" + plain.string() + "' > '" + plain.string() + ".lzma'";
    // An empty result stands for a failed xz run. It can't be mistaken for a stream, since even
    // empty input gives a header.
    if (std::system(command.c_str()) != 0) return {};
    return readFile(plain.string() + ".lzma");
}

// The usual path through a test is serve() to place the bytes, download() to describe them, and
// fetch() to run the request to its end. After that the test looks at the status, the target file
// and the number of requests.
class CheckedDownloads : public UpdateTest {
protected:
    // Serves `bytes` at objects/<name>; gives the address.
    std::string serve(const std::string& name, const std::string& bytes) {
        writeFile(fs::path(backend.root()) / "objects" / name, bytes);
        // The size kept is that of the bytes as served, so for LZMA it is the compressed length.
        // download() looks it up by address, which is why serve() has to come first.
        served[backend.url("objects/" + name)] = bytes.size();
        return backend.url("objects/" + name);
    }

    // The future is taken before the request is queued, and the status is read only once the
    // future is ready. A promise gives out its future only once, so each request can be fetched a
    // single time.
    std::uint32_t fetch(const std::shared_ptr<kelmor::net::NetRequest>& request) {
        std::future<void> done = request->done.get_future();
        queue.queue_action(request);
        done.wait();
        return request->status;
    }

    // Both digests start out equal, which fits raw content. A test that serves a compressed stream
    // for decoded content must set source_sha1 to the digest of the stream afterwards. An address
    // that was never served gets size 0.
    vorpel::download_operation download(const std::string& url, const std::string& sha1, vorpel::CompressionType kind,
                                        const fs::path& to) {
        vorpel::download_operation d;
        d.compression = kind;
        d.sha1 = sha1;
        d.source_sha1 = sha1;
        d.url = url;
        d.size = served.count(url) ? served.at(url) : 0;  // the size a release states for it
        d.target = kelmor::filesystem::path::fromUnixyPath(to.string());
        return d;
    }

    std::map<std::string, std::uint64_t> served;

    static TransferProgress ignore() {
        return [](int, long long, long long) {};
    }
};

TEST_F(CheckedDownloads, AManifestIsKeptExactlyAsReceivedWhenItsDigestMatches) {
    const std::string text = "{\"files\": {}}\n";
    const std::string url = serve("manifest.json", text);
    std::string body;
    std::vector<long long> totals;
    auto request = std::make_shared<kelmor::net::NetRequest>(url);
    request->setHandler(std::make_shared<CheckedManifestHandler>(
        SHA1::from_string(text), body, [&](int index, long long, long long total) {
            // The manifest handler is given no index by its caller and is expected to report 0.
            EXPECT_EQ(index, 0);
            totals.push_back(total);
        }));
    EXPECT_EQ(fetch(request), NetRequestStatus::Success);
    EXPECT_EQ(body, text);
    EXPECT_EQ(requestsOf(url), 1u);
}

TEST_F(CheckedDownloads, AManifestThatNeverMatchesIsTriedFourTimesAndLeavesNoBody) {
    // The first digest belongs to other content. The second is the right one in capital letters,
    // which must fail as well: digests are compared with regard to case.
    for (const std::string& expected : {SHA1::from_string("other"), [] {
             std::string upper = SHA1::from_string("{}");
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }()}) {
        const std::string url = serve("m.json", "{}");
        // Both rounds use the same address, so the request log has to start afresh for each to
        // count exactly four.
        ASSERT_TRUE(backend.reset());
        // Text already in the body shows that a failed fetch empties it and doesn't merely add
        // nothing.
        std::string body = "left from before";
        auto request = std::make_shared<kelmor::net::NetRequest>(url);
        request->setHandler(std::make_shared<CheckedManifestHandler>(expected, body, ignore()));
        EXPECT_EQ(fetch(request), NetRequestStatus::Failed) << expected;
        EXPECT_EQ(body, "");
        EXPECT_EQ(requestsOf(url), 4u);
    }
}

TEST_F(CheckedDownloads, AManifestBodyWithoutEndIsRefusedAtItsLimit) {
    const std::string text = "{\"files\": {}}\n";
    const std::string url = serve("endless.json", text);
    ASSERT_TRUE(backend.setFault("/objects/endless.json", "endless"));
    std::string body;
    auto handler = std::make_shared<CheckedManifestHandler>(SHA1::from_string(text), body, ignore());
    // The limit is 1,048,576 bytes and is set before the request is queued. Without an end to the
    // body, only such a limit can finish an attempt. Reaching it counts as a failed attempt like
    // any other, hence four requests.
    handler->maxBytes = 1 << 20;
    auto request = std::make_shared<kelmor::net::NetRequest>(url);
    request->setHandler(handler);
    EXPECT_EQ(fetch(request), NetRequestStatus::Failed);
    EXPECT_EQ(body, "");
    EXPECT_EQ(requestsOf(url), 4u);
}

// One row of the table below. lzma says how the bytes are served, decompress whether the handler
// decodes them while they arrive; the two are separate, so a stream can also be stored as it came.
struct Outcome {
    const char* name;
    const char* fault;  // none, 404, corrupt, drop, endless
    int faultCount;     // 0: every request
    bool lzma;
    bool decompress;
    bool succeeds;
    // Requests expected in all, with four as the ceiling. Three corrupt replies and a good one
    // make 4, one dropped reply and a good one make 2.
    std::size_t transfers;
};

class DownloadOutcomes : public CheckedDownloads, public ::testing::WithParamInterface<Outcome> {};

TEST_P(DownloadOutcomes, LeaveTheCheckedFileOrNothing) {
    const Outcome& o = GetParam();
    const std::string content = compressibleText(30000, "content");
    const std::string bytes = o.lzma ? lzmaAlone(content, work()) : content;
    ASSERT_FALSE(bytes.empty());
    const std::string url = serve("object", bytes);
    if (std::string(o.fault) != "none") {
        // With a faultCount of 0 the count is left out and the fault holds for every request. A 3
        // gives "count": 3, which leaves the fourth attempt to succeed.
        const std::string extra = o.faultCount > 0 ? "\"count\": " + std::to_string(o.faultCount) : "";
        ASSERT_TRUE(backend.setFault("/objects/object", o.fault, extra));
    }
    const fs::path to = work() / "staged";
    vorpel::download_operation d = download(url, SHA1::from_string(content), o.lzma ? vorpel::CompressionType::Lzma
                                                                                   : vorpel::CompressionType::Raw, to);
    // sha1 describes the decoded content, source_sha1 the bytes on the wire. They differ only in
    // the LZMA rows.
    d.source_sha1 = SHA1::from_string(bytes);
    EXPECT_EQ(fetch(make_download_operation(d, 2, ignore(), o.decompress)),
              o.succeeds ? NetRequestStatus::Success : NetRequestStatus::Failed);
    EXPECT_EQ(requestsOf(url), o.transfers);
    // A success without decoding must leave the stream itself on disk. After a failure not even a
    // partial file may remain.
    if (o.succeeds)
        EXPECT_EQ(readFile(to), o.decompress ? content : bytes);
    else
        EXPECT_FALSE(fs::exists(to));
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadOutcomes,
    ::testing::Values(Outcome{"Raw", "none", 0, false, false, true, 1},
                      Outcome{"LzmaKeptCompressed", "none", 0, true, false, true, 1},
                      Outcome{"LzmaDecodedOnTheWay", "none", 0, true, true, true, 1},
                      Outcome{"NotFound", "404", 0, false, false, false, 4},
                      Outcome{"CorruptEveryTime", "corrupt", 0, false, false, false, 4},
                      Outcome{"CorruptThreeTimes", "corrupt", 3, false, false, true, 4},
                      Outcome{"DroppedEveryTime", "drop", 0, true, true, false, 4},
                      Outcome{"DroppedOnceWhileDecoding", "drop", 1, true, true, true, 2},
                      // More than the release states can never be the file: refused as it comes.
                      Outcome{"EndlessEveryTime", "endless", 0, false, false, false, 4},
                      Outcome{"EndlessOnceWhileDecoding", "endless", 1, true, true, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckedDownloads, AnEmptyBodyMakesAnEmptyFile) {
    const std::string url = serve("empty", "");
    const fs::path to = work() / "empty";
    // No byte arrives to be written, yet the target must be created and the request must succeed.
    EXPECT_EQ(fetch(make_download_operation(download(url, vorpel::hash_of_empty_string, vorpel::CompressionType::Raw, to),
                                            0, ignore(), false)),
              NetRequestStatus::Success);
    EXPECT_TRUE(fs::exists(to));
    EXPECT_EQ(fs::file_size(to), 0u);
}

TEST_F(CheckedDownloads, AStreamWithoutItsEndMarkIsRetriedAndRefused) {
    std::string stream = lzmaAlone(compressibleText(30000, "x"), work());
    // Dropping the last 10 bytes removes the end of the stream, while what is left still decodes
    // up to the cut.
    stream.resize(stream.size() - 10);
    const std::string url = serve("cut", stream);
    const fs::path to = work() / "cut";
    // The source digest and the stated size are taken from the cut stream, so both agree with what
    // is served. The refusal therefore has to come from the decoder not reaching the end mark.
    vorpel::download_operation d = download(url, SHA1::from_string(stream), vorpel::CompressionType::Lzma, to);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fetch(make_download_operation(d, 0, ignore(), true)), NetRequestStatus::Failed);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(requestsOf(url), 4u);
    EXPECT_FALSE(fs::exists(to));
}

TEST_F(CheckedDownloads, AnUnknownCompressionMakesNoRequest) {
    // The result is null, so callers have to check it before they queue it. The address is never
    // contacted.
    EXPECT_EQ(make_download_operation(download("http://127.0.0.1:1/x", "", vorpel::CompressionType::Unknown, work() / "x"),
                                      0, ignore(), false),
              nullptr);
}

TEST_F(CheckedDownloads, ATargetThatCannotBeOpenedIsReportedAtEveryAttempt) {
    const std::string url = serve("data", "data");
    // Neither parent folder exists, and the handler is expected not to create them.
    const fs::path to = work() / "missing" / "folder" / "data";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fetch(make_download_operation(download(url, SHA1::from_string("data"), vorpel::CompressionType::Raw, to), 0,
                                            ignore(), false)),
              NetRequestStatus::Failed);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string line = "Failed to open file " + to.string() + "\n";
    std::size_t count = 0;
    // Counts the complete message, newline included. Four hits mean that the target is opened anew
    // at each attempt and not once for the whole request.
    for (std::size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 4u) << err;
}

TEST_F(CheckedDownloads, AFileThatNoAttemptTouchedIsLeftAlone) {
    const fs::path to = work() / "existing";
    // Removal after a failure is meant for files an attempt has written to. Here none has, so the
    // earlier content must survive.
    writeFile(to, "not ours to remove");
    // Nothing listens there, so no attempt receives a byte; an error page would be written.
    const std::string url = "http://127.0.0.1:1/absent";
    EXPECT_EQ(fetch(make_download_operation(download(url, SHA1::from_string("x"), vorpel::CompressionType::Raw, to), 0,
                                            ignore(), false)),
              NetRequestStatus::Failed);
    EXPECT_EQ(readFile(to), "not ours to remove");
}

TEST_F(CheckedDownloads, ProgressCarriesTheDownloadsIndex) {
    // noise() depends only on its arguments, so the second call below gives the same bytes and
    // thus the matching digest.
    const std::string url = serve("counted", noise(200000, 3));
    std::vector<int> indexes;
    long long last = 0;
    const fs::path to = work() / "counted";
    EXPECT_EQ(fetch(make_download_operation(download(url, SHA1::from_string(noise(200000, 3)), vorpel::CompressionType::Raw, to),
                                            5, [&](int index, long long now, long long) {
                                                // These variables need no lock in the test: they are
                                                // read only after fetch() has waited for the request
                                                // to end.
                                                indexes.push_back(index);
                                                last = now;
                                            },
                                            false)),
              NetRequestStatus::Success);
    ASSERT_FALSE(indexes.empty());
    // The two numbers agree only if every call carried index 5. The check for a non-empty list
    // comes first, as 0 would equal 0.
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 5), static_cast<long>(indexes.size()));
    EXPECT_EQ(last, 200000);
}

}  // namespace
}  // namespace update_test
