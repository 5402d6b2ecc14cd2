#include "filesystem/temporary_name.h"

#include <cstdint>
#include <random>

namespace kelmor::filesystem {

std::string random_temporary_suffix() {
    // One generator a thread: no lock, and threads never hand out one another's suffixes.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = ".tmp-";
    std::uint64_t bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4) out += digits[bits & 0xf];
    return out;
}

}  // namespace kelmor::filesystem
