#include "util/LZMADecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

// The only file that sees the SDK's headers (they define True, False, Byte and the like).
#include "LzmaDec.h"

namespace {

constexpr std::size_t props_size = LZMA_PROPS_SIZE;
constexpr std::size_t header_size = props_size + 8;
constexpr std::uint64_t size_not_given = ~std::uint64_t(0);

void* sdk_alloc(void*, size_t size) { return std::malloc(size); }
void sdk_free(void*, void* address) { std::free(address); }
ISzAlloc sdk_allocator = {sdk_alloc, sdk_free};

void to_standard_error(const std::string& message) { std::cerr << message << std::flush; }

std::uint64_t little_endian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

struct LZMADecoder::State {
    unsigned char output[chunk_size];
    unsigned char header[header_size] = {};
    std::uint64_t bytes_read = 0;  // header included; below header_size the header is incomplete
    std::uint64_t remaining = 0;   // decoded bytes still expected, when the size is known
    bool size_known = false;
    CLzmaDec decoder;
    bool initialized = false;
    ELzmaStatus last_status = LZMA_STATUS_NOT_SPECIFIED;

    State() { LzmaDec_Construct(&decoder); }
    ~State() { release(); }

    void release() {
        if (initialized) LzmaDec_Free(&decoder, &sdk_allocator);
        LzmaDec_Construct(&decoder);
        initialized = false;
    }
};

LZMADecoder::LZMADecoder(Sink sink) : LZMADecoder(std::move(sink), to_standard_error) {}

LZMADecoder::LZMADecoder(Sink sink, Report report)
    : sink_(std::move(sink)), report_(report ? std::move(report) : to_standard_error), state_(std::make_unique<State>()) {}

LZMADecoder::~LZMADecoder() = default;

void LZMADecoder::reset() {
    State& s = *state_;
    s.release();
    std::memset(s.header, 0, sizeof s.header);
    s.bytes_read = 0;
    s.remaining = 0;
    s.size_known = false;
    s.last_status = LZMA_STATUS_NOT_SPECIFIED;
}

void LZMADecoder::fail() {
    report_("UnLZMA failed: resetting state.\n");
    reset();
}

bool LZMADecoder::write(std::string_view data) { return write(data.data(), data.size()); }

bool LZMADecoder::write(const char* data, std::size_t length) {
    State& s = *state_;
    auto input = reinterpret_cast<const unsigned char*>(data);

    if (s.bytes_read < header_size) {
        const std::size_t take = std::min<std::uint64_t>(length, header_size - s.bytes_read);
        if (take > 0) std::memcpy(s.header + s.bytes_read, input, take);
        s.bytes_read += take;
        input += take;
        length -= take;
        if (s.bytes_read < header_size) return true;
        if (!start_stream()) return false;
    }
    if (length == 0) return true;
    return decode(input, length);
}

bool LZMADecoder::start_stream() {
    State& s = *state_;
    // The header is outside input: a huge dictionary would be allocated whole before any byte
    // is decoded, so it is refused like properties the SDK does not support.
    const bool dictionary_too_large = little_endian(s.header + 1, 4) > max_dictionary_size;
    const SRes result =
        dictionary_too_large ? SZ_ERROR_UNSUPPORTED : LzmaDec_Allocate(&s.decoder, s.header, props_size, &sdk_allocator);
    if (result != SZ_OK) {
        if (result == SZ_ERROR_UNSUPPORTED) report_("Unsupported data - does not seem to be LZMA Alone\n");
        fail();
        return false;
    }
    s.remaining = little_endian(s.header + props_size, 8);
    s.size_known = s.remaining != size_not_given;
    LzmaDec_Init(&s.decoder);
    s.initialized = true;
    return true;
}

bool LZMADecoder::decode(const unsigned char* input, std::size_t length) {
    State& s = *state_;
    for (;;) {
        SizeT capacity = chunk_size;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        // The pass that can give the last byte must finish the stream, so that the decoder reads
        // the end mark behind it: a pass that fills the buffer in the open mode stops before it,
        // and the stream would never be seen to end.
        if (s.size_known && s.remaining <= chunk_size) {
            capacity = static_cast<SizeT>(s.remaining);
            mode = LZMA_FINISH_END;
        }

        SizeT taken = length;
        SizeT produced = capacity;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result = LzmaDec_DecodeToBuf(&s.decoder, s.output, &produced, input, &taken, mode, &status);
        s.last_status = status;
        if (result != SZ_OK) {
            report_("LZMA error from LzmaDec_DecodeToBuf: " + std::to_string(result) + "\n");
            fail();
            return false;
        }

        s.bytes_read += taken;
        input += taken;
        length -= taken;
        if (s.size_known) s.remaining -= produced;

        if (!sink_ || !sink_(std::string_view(reinterpret_cast<const char*>(s.output), produced))) {
            report_("LZMA node failed to pass extracted data further. Size: " + std::to_string(produced) + "\n");
            fail();
            return false;
        }

        if (s.size_known && s.remaining == 0) return true;

        if (taken == 0 && produced == 0) {
            if (s.size_known || s.last_status != LZMA_STATUS_FINISHED_WITH_MARK)
                report_("Something bad happened with LZMA: " + std::to_string(s.last_status) + "\n");
            else
                report_("Something even worse happened with LZMA: 0\n");  // bytes after the end mark
            fail();
            return false;
        }

        if (length == 0) return true;
    }
}

bool LZMADecoder::finish() {
    const State& s = *state_;
    if (!s.initialized) return false;
    if (s.size_known && s.remaining > 0) return false;
    if (s.last_status == LZMA_STATUS_FINISHED_WITH_MARK) return true;
    // Encoders that write the size may leave out the end mark; the stream is complete once
    // exactly that many bytes came out and the range decoder ended cleanly.
    if (s.size_known && s.last_status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) return true;
    report_("LZMA finishing with bad status: " + std::to_string(s.last_status) + "\n");
    return false;
}
