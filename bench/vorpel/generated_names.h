#pragma once
// Digests and names for the generated releases and manifests of the model benchmarks.

#include <cstddef>
#include <string>

namespace bench {

// A distinct 40-digit hex digest for every `n`: contents that differ get different digests.
inline std::string digest(unsigned long long n) {
    static const char hex[] = "0123456789abcdef";
    std::string text(40, '0');
    for (int i = 39; i >= 0 && n > 0; --i, n /= 16) text[static_cast<std::size_t>(i)] = hex[n % 16];
    return text;
}

// Appends rather than "text" + number, which g++ 12 misreads as an overlapping copy.
inline std::string numbered(const char* prefix, long n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

}  // namespace bench
