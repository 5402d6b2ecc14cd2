#pragma once
// Sorting many paths of a release in `compare`, shortest-first or longest-first order.
//
// Comparing two path values chases pointers into two scattered component lists, so sorting a
// hundred thousand of them is dominated by cache misses. Each path is instead encoded once into
// one contiguous byte arena so that plain byte comparison of two encodings gives the path
// order, and the sort compares those. Each item carries a payload for the caller.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/path.h"

namespace vorpel::detail {

enum class count_order {
    none,         // `compare` order: roots, then names from the first, a prefix first
    fewer_first,  // shortest-first: fewer names first, then `compare`
    more_first,   // longest-first: more names first, then `compare`
};

// Root and names, each ended by a 0 byte; a 0 or 1 byte inside a text becomes 1,1 or 1,2, so
// that no text byte compares below an end mark and the order of the texts is kept.
void appendPathKey(std::string& out, const kelmor::filesystem::path& p, count_order order);

template <class Payload>
class sorted_paths {
public:
    struct item {
        const kelmor::filesystem::path* path;
        Payload payload;
        std::size_t offset;
        std::size_t length;
    };

    explicit sorted_paths(count_order order = count_order::none) : order_(order) {}

    void add(const kelmor::filesystem::path& p, Payload payload) {
        const std::size_t offset = arena_.size();
        appendPathKey(arena_, p, order_);
        items_.push_back(item{&p, payload, offset, arena_.size() - offset});
    }

    // Sorts, then drops repeated paths.
    const std::vector<item>& sorted() {
        const std::string_view arena = arena_;
        const auto key = [arena](const item& i) { return arena.substr(i.offset, i.length); };
        std::sort(items_.begin(), items_.end(), [&key](const item& a, const item& b) { return key(a) < key(b); });
        items_.erase(std::unique(items_.begin(), items_.end(),
                                 [&key](const item& a, const item& b) { return key(a) == key(b); }),
                     items_.end());
        return items_;
    }

    std::size_t size() const { return items_.size(); }

private:
    count_order order_;
    std::string arena_;
    std::vector<item> items_;
};

}  // namespace vorpel::detail
