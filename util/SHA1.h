#pragma once
// SHA1: SHA-1 digests (FIPS 180-4) computed incrementally over strings, raw bytes, streams
// and files, given as 40 lower-case hexadecimal digits (H0..H4, 8 zero-filled digits each).
//
// Every installed and downloaded byte of an update passes through this class, so whole
// buffers go straight into the compression function; on x86 CPUs with the SHA extensions
// a hardware path is chosen at run time, otherwise a portable one. Both give the same
// digests. `final()` returns the digest and leaves the object ready for a new message.
// An object is not thread-safe; use one per thread.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "util/SHA1Compress.h"

class SHA1 {
public:
    SHA1();
    // Pins one compression path (tests and benchmarks compare them); normal callers use SHA1().
    explicit SHA1(util::sha1::CompressFunction compress);

    void update(const std::string& s);
    // Reads the stream to its end.
    void update(std::istream& is);
    // Nothing happens for a null pointer or a length of 0.
    void update(const void* data, std::size_t length);

    // The digest of everything given since construction or the previous final().
    std::string final();

    static std::string from_stream(std::istream& is);
    static std::string from_string(const std::string& s);
    // The digest of the file's bytes (read in binary mode). Returns the EMPTY string when
    // the file cannot be opened or cannot be read to its end: a digest is never empty, so
    // callers can tell failure from the digest of an empty file.
    static std::string from_file(const std::string& filename);

private:
    static constexpr std::size_t block_size = 64;

    void reset();

    util::sha1::CompressFunction compress_;
    std::uint32_t digest_[5];
    unsigned char buffer_[block_size];  // bytes of the block not yet complete
    std::size_t buffered_ = 0;          // always fewer than 64 between calls
    std::uint64_t transforms_ = 0;      // 64-byte blocks already compressed
};

// The digest text of the string.
std::string sha1(const std::string& s);
