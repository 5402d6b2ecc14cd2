#pragma once
// LZMADecoder: decodes one LZMA-alone stream (a 13-byte header of 5 property bytes and the
// uncompressed size, then the LZMA data) that arrives in pieces of any size, and hands the
// decoded bytes to a sink at once, in chunks of at most 65536 bytes. Neither the compressed
// nor the decoded data is held whole; the dictionary size comes from the header.
//
// Callers may rely on:
// - write() returns false after any failure, which has been reported on standard error and
//   has already reset the decoder: the next bytes are read as a new header.
// - finish() is true only for a complete stream: one that ended with its end mark, or one
//   whose header gives its size and that produced exactly that many bytes (with or without
//   an end mark). A header that gives its size ignores bytes after that many were produced.
// - Headers asking for a dictionary larger than 1 GiB are refused before any allocation.
// - reset() forgets the stream but keeps the sink (a retried download feeds it again).
// - The messages go to standard error unless a `Report` is given, which then receives each
//   message, line end included, instead (a caller that decides later whether they are shown).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class LZMADecoder {
public:
    // Receives each decoded chunk (possibly empty); false aborts the decoding.
    using Sink = std::function<bool(std::string_view)>;
    using Report = std::function<void(const std::string&)>;

    static constexpr std::size_t chunk_size = 65536;
    static constexpr std::uint64_t max_dictionary_size = std::uint64_t(1) << 30;

    explicit LZMADecoder(Sink sink);
    LZMADecoder(Sink sink, Report report);
    ~LZMADecoder();
    LZMADecoder(const LZMADecoder&) = delete;
    LZMADecoder& operator=(const LZMADecoder&) = delete;

    // Feeds the next piece of the compressed stream.
    bool write(const char* data, std::size_t length);
    bool write(std::string_view data);

    // Whether the stream fed so far is complete (see above). Reports a bad end status on
    // standard error; an incomplete header or missing bytes of a known size fail silently.
    bool finish();

    void reset();
    // reset() after reporting "UnLZMA failed: resetting state." on standard error.
    void fail();

private:
    struct State;  // holds the SDK's decoder, whose headers only the implementation includes

    bool start_stream();
    bool decode(const unsigned char* input, std::size_t length);

    Sink sink_;
    Report report_;
    std::unique_ptr<State> state_;
};
