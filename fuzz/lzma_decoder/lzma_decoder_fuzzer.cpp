// Downloaded LZMA-alone streams: any bytes, arriving in pieces of any size, must decode or fail
// without a crash, and the decoder must be usable again after reset.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "util/LZMADecoder.h"

namespace {

// A few kilobytes of input can stand for gigabytes of output; past this much the sink stops
// the decoding, so one input stays fast.
constexpr std::size_t output_limit = std::size_t(1) << 20;

// Dictionary sizes up to the decoder's limit of 1 GiB are allowed, but each costs an allocation
// that the address checks make slow to set up and release; the header's size (bytes 1 to 4,
// little-endian) is cut to below 1 MiB here, so the fuzzer spends its time on the data. The
// unit tests cover the large sizes and the refusal above the limit.
void limitDictionary(std::string& stream) {
    if (stream.size() < 5) return;
    stream[4] = 0;
    stream[3] = static_cast<char>(stream[3] & 0x0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size, so that headers and data split at any point.
    const std::size_t piece = std::size_t(data[0]) + 1;
    std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    limitDictionary(stream);

    std::size_t produced = 0;
    LZMADecoder decoder([&produced](std::string_view chunk) {
        KELMOR_FUZZ_CHECK(chunk.size() <= LZMADecoder::chunk_size);
        produced += chunk.size();
        return produced <= output_limit;
    });
    bool ok = true;
    for (std::size_t at = 0; ok && at < stream.size(); at += piece) ok = decoder.write(std::string_view(stream).substr(at, piece));
    if (ok) decoder.finish();

    // Once more in one piece after a reset, as a retried download feeds it.
    decoder.reset();
    produced = 0;
    if (decoder.write(stream)) decoder.finish();
    return 0;
}
