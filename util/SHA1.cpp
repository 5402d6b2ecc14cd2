/*
 * Computes SHA-1 digests piece by piece. Input from strings, streams and files ends up in
 * update(data, length), which sends whole 64-byte blocks to the chosen compression function and
 * keeps the rest in a buffer. final() pads that rest, appends the message length, turns the state
 * into hexadecimal text and resets the object for the next message.
 */
#include "util/SHA1.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>

namespace {

constexpr std::uint32_t initial_state[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};

// Large enough that stream and file reads cost little next to hashing.
constexpr std::size_t read_chunk = 1 << 16;

// Shifts make the byte order big-endian on any host, as SHA-1 requires.
void store_be32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Reads until the stream ends or fails; true only when it ended cleanly at its end.
bool update_from_stream(SHA1& hash, std::istream& is) {
    auto chunk = std::make_unique<char[]>(read_chunk);
    while (is) {
        is.read(chunk.get(), read_chunk);
        // The last read is usually short and sets the fail bit, yet gcount() still counts its
        // bytes, so they are hashed before the loop tests the stream again. For 70000 bytes the
        // reads give 65536 and then 4464.
        hash.update(chunk.get(), static_cast<std::size_t>(is.gcount()));
    }
    return is.eof() && !is.bad();
}

}  // namespace

SHA1::SHA1() : SHA1(util::sha1::best_compress()) {}

SHA1::SHA1(util::sha1::CompressFunction compress) : compress_(compress) { reset(); }

void SHA1::reset() {
    std::memcpy(digest_, initial_state, sizeof digest_);
    buffered_ = 0;
    transforms_ = 0;
}

void SHA1::update(const std::string& s) { update(s.data(), s.size()); }

void SHA1::update(std::istream& is) { update_from_stream(*this, is); }

void SHA1::update(const void* data, std::size_t length) {
    if (data == nullptr || length == 0) return;
    auto bytes = static_cast<const unsigned char*>(data);

    // Older bytes must be compressed first. With 60 buffered and 10 new bytes, 4 complete the
    // block and 6 remain for the code below.
    if (buffered_ > 0) {
        const std::size_t take = std::min(length, block_size - buffered_);
        std::memcpy(buffer_ + buffered_, bytes, take);
        buffered_ += take;
        bytes += take;
        length -= take;
        if (buffered_ < block_size) return;
        compress_(digest_, buffer_, 1);
        ++transforms_;
        buffered_ = 0;
    }

    // Whole blocks are compressed where they lie, without copying.
    const std::size_t blocks = length / block_size;
    if (blocks > 0) {
        compress_(digest_, bytes, blocks);
        transforms_ += blocks;
        bytes += blocks * block_size;
        length -= blocks * block_size;
    }

    // The buffer is empty here and fewer than 64 bytes are left, so they fit from its start.
    std::memcpy(buffer_, bytes, length);
    buffered_ = length;
}

std::string SHA1::final() {
    // Taken before the padding below changes buffered_; the padding does not count towards the
    // message length.
    const std::uint64_t total_bits = (transforms_ * block_size + buffered_) * 8;

    buffer_[buffered_++] = 0x80;
    std::memset(buffer_ + buffered_, 0, block_size - buffered_);
    // The bit count takes the last 8 bytes; when they are already used, it gets a block of its own.
    if (buffered_ > block_size - 8) {
        // A 55-byte rest becomes 56 with the 0x80 byte and still fits; a 56-byte rest becomes 57
        // and comes here.
        compress_(digest_, buffer_, 1);
        std::memset(buffer_, 0, block_size - 8);
    }
    store_be32(buffer_ + 56, static_cast<std::uint32_t>(total_bits >> 32));
    store_be32(buffer_ + 60, static_cast<std::uint32_t>(total_bits));
    compress_(digest_, buffer_, 1);

    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string text(40, '0');
    for (int word = 0; word < 5; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = hex_digits[(digest_[word] >> (28 - 4 * nibble)) & 0xf];

    // Must follow the conversion to text, because it overwrites digest_.
    reset();
    return text;
}

std::string SHA1::from_stream(std::istream& is) {
    SHA1 hash;
    hash.update(is);
    return hash.final();
}

std::string SHA1::from_string(const std::string& s) {
    SHA1 hash;
    hash.update(s);
    return hash.final();
}

std::string SHA1::from_file(const std::string& filename) {
    std::ifstream file(filename, std::ios::in | std::ios::binary);
    if (!file.is_open()) return {};
    SHA1 hash;
    // Uses the helper directly because update(std::istream&) does not return whether the end was
    // reached.
    if (!update_from_stream(hash, file)) return {};
    return hash.final();
}

std::string sha1(const std::string& s) { return SHA1::from_string(s); }
