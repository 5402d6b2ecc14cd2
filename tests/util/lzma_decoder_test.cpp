/*
 * Runs a streaming LZMA decoder over streams made by the xz and lzma_alone tools and checks the
 * result against the bytes that were encoded. Encoding goes through a temporary folder. The stream
 * is then cut into pieces, fed to the decoder, and compared chunk by chunk as its sink receives
 * the output. Round trips repeat this for several ways of cutting, since the result must not
 * depend on where a piece ends. The later tests cut, extend or edit such streams and pin the
 * results of write() and finish() along with the text on stderr. Only one stderr capture can be
 * open at a time, so each is collected before the next begins.
 */
#include "util/LZMADecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "oracle_tools.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// One properties byte, four bytes of dictionary size and eight bytes of decoded size: 1 + 4 + 8 =
// 13. The compressed data starts at this offset, and the helpers that edit headers below rely on
// the same layout.
constexpr std::size_t header_size = 13;
// fail() prints this line alone; the errors met inside write() print their own line first and then
// this one.
const std::string reset_message = "UnLZMA failed: resetting state.\n";

// The name becomes the suffix of a parameterized test, so it must be unique within a suite and
// hold only letters, digits and underscores. The tool is the program looked up before a test runs.
struct Encoder {
    const char* name;
    const char* tool;
    // Turns the file IN into OUT; both are replaced by quoted paths.
    const char* command;
};

// gtest finds this by argument-dependent lookup; otherwise it would print the struct as raw bytes,
// which here are pointers.
void PrintTo(const Encoder& encoder, std::ostream* out) { *out << encoder.name; }

const Encoder xz_fast{"xz_0", "xz", "xz --format=lzma -0 -c IN > OUT"};
const Encoder xz_best{"xz_9e", "xz", "xz --format=lzma -9e -c IN > OUT"};
// Matches can reach back at most 4096 bytes here, so the repeats that compressible_text() places
// 70000 bytes apart are out of reach for this encoder.
const Encoder xz_tiny_dictionary{"xz_4KiB_dictionary", "xz", "xz --format=lzma --lzma1=preset=6,dict=4KiB -c IN > OUT"};
// lzma_alone writes the size into the header and, unless told -eos, no end mark.
const Encoder lzma_alone_known_size{"lzma_alone", "lzma_alone", "lzma_alone e IN OUT -a0 -mfhc4 >/dev/null"};
const Encoder lzma_alone_end_mark{"lzma_alone_eos", "lzma_alone", "lzma_alone e IN OUT -a0 -mfhc4 -eos >/dev/null"};

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string replace_all(std::string text, const std::string& what, const std::string& with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The result is read before the folder is removed on return. A failing command marks the test as
// failed but does not stop it, so the returned stream may then be empty.
std::string encode(const Encoder& encoder, const std::string& original) {
    oracle::TempDir dir;
    oracle::write_file(dir.file("in"), original);
    std::string command = replace_all(encoder.command, "IN", oracle::quoted(dir.file("in")));
    command = replace_all(command, "OUT", oracle::quoted(dir.file("out")));
    oracle::run(command);
    return oracle::read_file(dir.file("out"));
}

void skip_without(const Encoder& encoder) {
    if (!oracle::have_tool(encoder.tool)) GTEST_SKIP() << encoder.tool << " missing";
}

// How a stream is cut into the pieces that reach write(); a piece size of 0 is allowed.
using NextPiece = std::function<std::size_t()>;

// Holds a factory and not a piece source, so each round trip starts with a fresh source and the
// random cuts repeat exactly from run to run.
struct Feeding {
    const char* name;
    std::function<NextPiece()> make;
};

std::vector<Feeding> feedings() {
    // The outer call fixes the size, the middle one is the factory and the innermost gives the
    // pieces. The huge size for "whole" is clipped to the bytes left, so everything arrives in one
    // write, while 13 makes the first write carry exactly the header.
    auto fixed = [](std::size_t size) { return [size] { return NextPiece([size] { return size; }); }; };
    return {
        {"whole", fixed(std::size_t(-1))},
        {"1", fixed(1)},
        {"13", fixed(13)},
        {"4096", fixed(4096)},
        {"random", [] {
             // Copies of a std::function copy its target, so the generator is shared by pointer;
             // copies then continue one sequence. The values run from 0 to 19999, so an empty
             // write can occur.
             auto generator = std::make_shared<std::mt19937>(5);
             return NextPiece([generator] { return std::size_t((*generator)() % 20000); });
         }},
    };
}

// The decoded bytes compared with the original as they arrive, without keeping them.
struct Comparison {
    bool writes_succeeded = true;
    bool finished = false;
    // Stops growing at the first difference: if 4 of 8 received bytes matched before a wrong
    // chunk, it stays at 4 whatever follows.
    std::size_t matching = 0;   // bytes equal to the original, in order
    std::size_t received = 0;   // bytes handed to the sink
    std::size_t largest_chunk = 0;
};

Comparison decode_against(const std::string& compressed, const std::string& original, const NextPiece& next_piece) {
    Comparison result;
    LZMADecoder decoder([&](std::string_view chunk) {
        result.largest_chunk = std::max(result.largest_chunk, chunk.size());
        // The first test also guards compare(), which throws when its start lies past the end. As
        // long as both counts are equal, the start is at most original.size().
        if (result.matching == result.received && original.compare(result.received, chunk.size(), chunk) == 0 &&
            result.received + chunk.size() <= original.size())
            result.matching += chunk.size();
        result.received += chunk.size();
        return true;
    });
    // A piece of 0 still calls write() but does not advance, so the source must give a larger size
    // at some point. An empty stream goes straight to finish().
    for (std::size_t at = 0; at < compressed.size();) {
        const std::size_t piece = std::min(next_piece(), compressed.size() - at);
        // write() stands on the left of && so that it runs for every piece, even after an earlier
        // one failed.
        result.writes_succeeded = decoder.write(compressed.data() + at, piece) && result.writes_succeeded;
        at += piece;
    }
    result.finished = decoder.finish();
    return result;
}

// Both counts are needed: received shows missing or surplus bytes, matching shows wrong ones.
void expect_round_trip(const std::string& compressed, const std::string& original) {
    for (const auto& feeding : feedings()) {
        SCOPED_TRACE(std::string("pieces: ") + feeding.name);
        CaptureStderr();
        const Comparison result = decode_against(compressed, original, feeding.make());
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_TRUE(result.writes_succeeded);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.received, original.size());
        EXPECT_EQ(result.matching, original.size()) << "decoded bytes differ from the original";
        EXPECT_LE(result.largest_chunk, LZMADecoder::chunk_size);
    }
}

// Text-like data with long repeats, so that matches reach across output chunks.
std::string compressible_text(std::size_t length) {
    std::mt19937 generator(17);
    const char* words[] = {"launcher ", "release ", "manifest ", "staging ", "component ", "\n", "download "};
    std::string text;
    while (text.size() < length) {
        // A copy of 66000 bytes is longer than a 65536-byte chunk, so it must cross a chunk
        // border. The size test comes first, which keeps the start of the copied range from going
        // below zero.
        if (text.size() > 70000 && generator() % 50 == 0)
            text.append(text, text.size() - 70000, 66000);
        else
            text += words[generator() % 7];
    }
    // The last append can overshoot, by up to almost 66000 bytes, so the text is cut to the exact
    // length.
    text.resize(length);
    return text;
}

class LzmaOracle : public testing::TestWithParam<Encoder> {
protected:
    // gtest does not run the test body once SetUp() has skipped.
    void SetUp() override { skip_without(GetParam()); }
};

// Each input is encoded once and decoded in every feeding. The empty input must finish
// successfully without a byte reaching the sink, and the random bytes hardly compress, so they
// exercise literals more than matches.
TEST_P(LzmaOracle, DecodesWhatTheToolEncodedInEveryPieceSize) {
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"random", oracle::random_bytes(300000, 23)},
        {"text", compressible_text(1500000)},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        expect_round_trip(encode(GetParam(), input.bytes), input.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, LzmaOracle,
                         testing::Values(xz_fast, xz_best, xz_tiny_dictionary, lzma_alone_known_size,
                                         lzma_alone_end_mark),
                         [](const testing::TestParamInfo<Encoder>& info) { return std::string(info.param.name); });

// A suite of its own, so that the costly 100 MiB input can run with a shorter list of encoders.
class LzmaLargeOutput : public LzmaOracle {};

TEST_P(LzmaLargeOutput, DecodesHundredMiBOfZeros) {
    const std::string zeros(std::size_t(100) << 20, '\0');
    expect_round_trip(encode(GetParam(), zeros), zeros);
}

INSTANTIATE_TEST_SUITE_P(Tools, LzmaLargeOutput, testing::Values(xz_fast, lzma_alone_known_size, lzma_alone_end_mark),
                         [](const testing::TestParamInfo<Encoder>& info) { return std::string(info.param.name); });

// The size written into the header of xz's stream, which ends with an end mark: a stream that
// gives its size and also ends with its mark, as some encoders write it.
std::string with_size_in_header(std::string stream, std::uint64_t size) {
    // The size sits in bytes 5 to 12, lowest byte first: 65537 is 0x10001 and gives 01 00 01
    // followed by five zeros. The stream must hold at least the 13 header bytes.
    for (std::size_t i = 0; i < 8; ++i) stream[5 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    return stream;
}

TEST(LzmaKnownSizeAndEndMark, DecodesInEveryPieceSizeWhateverTheSizeLeftAtAPass) {
    skip_without(xz_fast);
    // Sizes that are whole numbers of output chunks, so that some pass starts with exactly one
    // chunk left (for the whole stream, the last one always does), and one just beyond. One
    // repeated byte compresses so well that most passes fill a whole chunk, so many piece sizes
    // meet that pass too.
    for (const std::size_t size : {LZMADecoder::chunk_size, std::size_t(1) << 20, (std::size_t(1) << 20) + 1}) {
        SCOPED_TRACE(size);
        const std::string original(size, 'z');
        const std::string stream = with_size_in_header(encode(xz_fast, original), size);
        expect_round_trip(stream, original);
        // Only the 1 MiB stream goes through all 300 piece sizes; the other two get the common
        // feedings.
        if (size != std::size_t(1) << 20) continue;
        for (std::size_t piece = 1; piece <= 300; ++piece) {
            SCOPED_TRACE(piece);
            CaptureStderr();
            const Comparison result = decode_against(stream, original, [piece] { return piece; });
            EXPECT_EQ(GetCapturedStderr(), "");
            EXPECT_TRUE(result.writes_succeeded && result.finished);
            EXPECT_EQ(result.matching, original.size());
        }
    }
}

// Streams to spoil: one with an end mark and no size, one with a size and no end mark.
class LzmaBadStream : public testing::Test {
protected:
    void SetUp() override {
        skip_without(xz_fast);
        skip_without(lzma_alone_known_size);
        original_ = compressible_text(200000);
        end_marked_ = encode(xz_fast, original_);
        sized_ = encode(lzma_alone_known_size, original_);
    }

    // Feeds the pieces in turn; returns the stderr text and each write's result.
    std::string feed(LZMADecoder& decoder, const std::vector<std::string>& pieces, std::vector<bool>* results = nullptr) {
        CaptureStderr();
        // Feeding goes on after a failed write, so the results hold one entry per piece.
        for (const auto& piece : pieces) {
            const bool ok = decoder.write(piece);
            if (results) results->push_back(ok);
        }
        return GetCapturedStderr();
    }

    static bool discard(std::string_view) { return true; }

    std::string original_, end_marked_, sized_;
};

// Seven of the 13 header bytes are no error for write(), since more may follow; only finish() can
// tell that the stream is incomplete.
TEST_F(LzmaBadStream, CutHeaderIsIncompleteWithoutMessage) {
    LZMADecoder decoder(discard);
    std::vector<bool> results;
    EXPECT_EQ(feed(decoder, {end_marked_.substr(0, 7)}, &results), "");
    EXPECT_TRUE(results[0]);
    CaptureStderr();
    EXPECT_FALSE(decoder.finish());
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(LzmaBadStream, CutBodyIsIncomplete) {
    {
        LZMADecoder decoder(discard);
        EXPECT_EQ(feed(decoder, {end_marked_.substr(0, end_marked_.size() - 10)}), "");
        CaptureStderr();
        EXPECT_FALSE(decoder.finish());
        // rfind() from position 0 can match only at the start, so this checks the prefix and
        // leaves the status number open.
        EXPECT_EQ(GetCapturedStderr().rfind("LZMA finishing with bad status: ", 0), 0u);
    }
    {
        // With the size in the header the missing bytes show, and no message is due.
        LZMADecoder decoder(discard);
        EXPECT_EQ(feed(decoder, {sized_.substr(0, sized_.size() / 2)}), "");
        CaptureStderr();
        EXPECT_FALSE(decoder.finish());
        EXPECT_EQ(GetCapturedStderr(), "");
    }
}

// With the extra bytes in their own write, the first write has already succeeded. When they share
// a write with the stream, that single write fails and finish() fails too, although the stream
// before them was complete.
TEST_F(LzmaBadStream, BytesAfterTheEndMarkFailTheWriteThatCarriesThem) {
    const std::string expected = "Something even worse happened with LZMA: 0\n" + reset_message;
    {
        LZMADecoder decoder(discard);
        std::vector<bool> results;
        EXPECT_EQ(feed(decoder, {end_marked_, "junk"}, &results), expected);
        EXPECT_EQ(results, (std::vector<bool>{true, false}));
    }
    {
        LZMADecoder decoder(discard);
        std::vector<bool> results;
        EXPECT_EQ(feed(decoder, {end_marked_ + "junk"}, &results), expected);
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_FALSE(decoder.finish());
    }
}

// Here the header tells where the data ends, so surplus bytes in the same write or a later one
// change neither the results nor the output.
TEST_F(LzmaBadStream, BytesAfterAKnownSizeAreIgnored) {
    std::string decoded;
    LZMADecoder decoder([&](std::string_view chunk) {
        decoded.append(chunk);
        return true;
    });
    std::vector<bool> results;
    EXPECT_EQ(feed(decoder, {sized_ + "junk", "more"}, &results), "");
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    EXPECT_TRUE(decoder.finish());
    EXPECT_EQ(decoded, original_);
}

TEST_F(LzmaBadStream, UnsupportedHeadersAreRefused) {
    const std::string expected = "Unsupported data - does not seem to be LZMA Alone\n" + reset_message;
    auto with_props = [&](unsigned char props) {
        std::string stream = end_marked_;
        stream[0] = static_cast<char>(props);
        return stream;
    };
    auto with_dictionary = [&](std::uint32_t size) {
        std::string stream = end_marked_;
        // Bytes 1 to 4 hold the dictionary size, lowest byte first: 1 << 30 is 0x40000000 and
        // becomes 00 00 00 40.
        for (int i = 0; i < 4; ++i) stream[1 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
        return stream;
    };
    // The properties byte packs three settings with 9, 5 and 5 possible values, 225 combinations
    // in all, so 224 is the highest valid value and 225 the first invalid one.
    for (const std::string& stream : {with_props(225), with_props(255), with_dictionary((1u << 30) + 1),
                                      with_dictionary(0xffffffffu)}) {
        LZMADecoder decoder(discard);
        std::vector<bool> results;
        // Only the header is fed, which shows that the refusal needs no compressed data.
        EXPECT_EQ(feed(decoder, {stream.substr(0, header_size)}, &results), expected);
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_FALSE(decoder.finish());
    }

    // The largest dictionary still accepted decodes like the one the encoder chose.
    std::string decoded;
    LZMADecoder decoder([&](std::string_view chunk) {
        decoded.append(chunk);
        return true;
    });
    EXPECT_EQ(feed(decoder, {with_dictionary(1u << 30)}), "");
    EXPECT_TRUE(decoder.finish());
    EXPECT_EQ(decoded, original_);
}

TEST_F(LzmaBadStream, CorruptDataIsReportedWithTheSdkResult) {
    std::string stream = end_marked_;
    stream[header_size] = 1;  // the range coder's first byte is always 0
    LZMADecoder decoder(discard);
    std::vector<bool> results;
    EXPECT_EQ(feed(decoder, {stream}, &results), "LZMA error from LzmaDec_DecodeToBuf: 1\n" + reset_message);
    EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(LzmaBadStream, RefusingSinkAbortsAndTheNextBytesStartANewStream) {
    int calls = 0;
    std::string decoded;
    LZMADecoder decoder([&](std::string_view chunk) {
        // Only the very first chunk is refused and it is not stored. The counter lives on across
        // both feeds, so the second one is accepted in full.
        if (++calls == 1) return false;
        decoded.append(chunk);
        return true;
    });
    std::vector<bool> results;
    EXPECT_EQ(feed(decoder, {end_marked_}, &results),
              "LZMA node failed to pass extracted data further. Size: 65536\n" + reset_message);
    EXPECT_EQ(results, std::vector<bool>{false});

    // A retried download feeds the whole stream again.
    EXPECT_EQ(feed(decoder, {end_marked_}), "");
    EXPECT_TRUE(decoder.finish());
    EXPECT_EQ(decoded, original_);
}

// A decoder without a sink must report the chunk as not passed on, just as with a sink that
// refuses it.
TEST_F(LzmaBadStream, EmptySinkFailsTheFirstChunk) {
    LZMADecoder decoder(nullptr);
    EXPECT_EQ(feed(decoder, {sized_}),
              "LZMA node failed to pass extracted data further. Size: 65536\n" + reset_message);
}

TEST_F(LzmaBadStream, ResetOrFailMidStreamStartsOver) {
    const struct {
        const char* name;
        void (LZMADecoder::*start_over)();
        std::string message;
    } cases[] = {{"reset", &LZMADecoder::reset, ""}, {"fail", &LZMADecoder::fail, reset_message}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string decoded;
        LZMADecoder decoder([&](std::string_view chunk) {
            decoded.append(chunk);
            return true;
        });
        EXPECT_EQ(feed(decoder, {sized_.substr(0, 1000)}), "");
        CaptureStderr();
        (decoder.*c.start_over)();
        EXPECT_EQ(GetCapturedStderr(), c.message);
        // Chunks of the first attempt may already have reached the sink, and starting over does
        // not take them back.
        decoded.clear();
        EXPECT_EQ(feed(decoder, {sized_}), "");
        EXPECT_TRUE(decoder.finish());
        EXPECT_EQ(decoded, original_);
    }
}

// An empty write succeeds but does not count as a stream, so finish() still reports false, without
// a message.
TEST(LzmaDecoder, NothingFedIsNotFinished) {
    LZMADecoder decoder([](std::string_view) { return true; });
    CaptureStderr();
    EXPECT_TRUE(decoder.write("", 0));
    EXPECT_FALSE(decoder.finish());
    EXPECT_EQ(GetCapturedStderr(), "");
}

}  // namespace
