/*
 * Parses a JSON file of test data on first use and converts its string fields to bytes, integers
 * and fixed-size arrays. The fixed-size converters throw std::runtime_error when the length is
 * wrong, and key_of decodes through bytes_of before making that check. hex_of goes the opposite
 * way and writes lower-case digits.
 */
#include "tests/crypto/vectors.h"


#include <cstring>
#include <fstream>
#include <stdexcept>

namespace crypto_test {

const Json::Value& vectors() {
    // The lambda runs on the first call only, and initialization of a local static is thread-safe.
    // If it throws, the static stays uninitialized and the next call tries again.
    static const Json::Value document = [] {
        std::ifstream in(KELMOR_TEST_DATA_DIR "/hydrogen.json");
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        if (!in || !Json::parseFromStream(builder, in, &root, &errors))
            throw std::runtime_error("cannot read hydrogen.json: " + errors);
        return root;
    }();
    return document;
}

std::vector<std::uint8_t> bytes_of(const Json::Value& hex_text) {
    const std::string text = hex_text.asString();
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return out;
}

std::string hex_of(const std::uint8_t* data, std::size_t len) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < len; ++i) {
        // The high nibble comes first: 0xa5 picks index 10, then 5, which gives "a5".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string hex_of(const std::vector<std::uint8_t>& data) { return hex_of(data.data(), data.size()); }

std::uint64_t u64_of(const Json::Value& decimal_text) { return std::stoull(decimal_text.asString()); }

std::array<char, 8> context_of(const Json::Value& text) {
    const std::string s = text.asString();
    std::array<char, 8> out{};
    if (s.size() != out.size()) throw std::runtime_error("context must be 8 bytes: " + s);
    std::memcpy(out.data(), s.data(), out.size());
    return out;
}

std::array<std::uint8_t, 32> key_of(const Json::Value& hex_text) {
    const auto b = bytes_of(hex_text);
    std::array<std::uint8_t, 32> out{};
    if (b.size() != out.size()) throw std::runtime_error("expected 32 bytes: " + hex_text.asString());
    std::memcpy(out.data(), b.data(), out.size());
    return out;
}

}  // namespace crypto_test
