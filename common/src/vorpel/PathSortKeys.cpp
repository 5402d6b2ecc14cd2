/*
 * Encodes a path as bytes whose plain comparison gives the wanted path order: an optional name
 * count first, then the root and each name passed through one escaping routine.
 */
#include "common/src/vorpel/PathSortKeys.h"

namespace vorpel::detail {
namespace {

void appendText(std::string& out, const std::string& text) {
    for (const char c : text) {
        if (c == '\0' || c == '\1') {
            out += '\1';
            out += static_cast<char>(c + 1);
        } else {
            out += c;
        }
    }
    out += '\0';
}

}  // namespace

void appendPathKey(std::string& out, const kelmor::filesystem::path& p, count_order order) {
    if (order != count_order::none) {
        // Big-endian, so that byte order is numeric order.
        auto count = static_cast<std::uint32_t>(p.components.size());
        // Complementing turns 2 names into 0xfffffffd and 3 into 0xfffffffc, so the longer path
        // sorts first.
        if (order == count_order::more_first) count = ~count;
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((count >> shift) & 0xff);
    }
    appendText(out, p.root);
    for (const std::string& name : p.components) appendText(out, name);
}

}  // namespace vorpel::detail
