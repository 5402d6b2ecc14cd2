// Access to the known-answer file and the conversions its fields need.
#pragma once

#include <json/json.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace crypto_test {

// The whole known-answer document, read once.
const Json::Value& vectors();

std::vector<std::uint8_t> bytes_of(const Json::Value& hex_text);
std::string hex_of(const std::uint8_t* data, std::size_t len);
std::string hex_of(const std::vector<std::uint8_t>& data);

std::uint64_t u64_of(const Json::Value& decimal_text);

// An 8-byte context from its text form.
std::array<char, 8> context_of(const Json::Value& text);

// A 32-byte value (key, point, packet) from hex.
std::array<std::uint8_t, 32> key_of(const Json::Value& hex_text);

}  // namespace crypto_test
