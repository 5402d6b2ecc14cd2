/*
 * Makes event identifiers, reads the system clock and replaces text. The blacklist filter runs
 * replaceAll once per entry, each pass working on the result of the one before.
 */
#include "common/src/utils/SentryUtils.h"

#include <chrono>
#include <random>

namespace sentry {

std::string generateId() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string id(32, '0');
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 12) {
            id[i] = '4';
            continue;
        }
        std::random_device device("/dev/urandom");
        // Keeps the seed within 1 to 2147483646, the valid states of minstd_rand, whose modulus is
        // 2147483647.
        std::uint32_t start = static_cast<std::uint32_t>(device()) % 2147483647u;
        if (start == 0) start = 1;
        std::minstd_rand generator(start);
        std::uniform_int_distribution<int> digit(0, 15);
        id[i] = digits[digit(generator)];
    }
    return id;
}

std::int64_t secondsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t millisSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    // An empty text matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    std::string result = text;
    size_t position = 0;
    while ((position = result.find(from, position)) != std::string::npos) {
        result.replace(position, from.size(), to);
        // Stepping over the replacement keeps it from being matched again: replacing "a" by "aa"
        // would otherwise go on forever.
        position += to.size();
    }
    return result;
}

std::string filterBlacklistedString(const std::string& text, std::vector<std::string> blacklist,
                                    const std::string& replacement) {
    std::string current = text;
    // Order matters, as later entries also match inserted replacements: with "...", the entries
    // "ab" and "." turn "ab" into nine dots.
    for (const std::string& entry : blacklist) current = replaceAll(current, entry, replacement);
    return current;
}

}  // namespace sentry
