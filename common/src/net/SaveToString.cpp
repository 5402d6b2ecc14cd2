/*
 * Appends body chunks to the caller's string up to a limit.
 */
#include "common/src/net/SaveToString.h"

namespace kelmor::net {

int SaveToString::write(NetRequest*, const char* data, size_t size) {
    // Subtracting avoids an overflowing sum: with a limit of 10 and 8 held, 2 more bytes fit and 3
    // fail.
    if (target->size() > maxBytes || size > maxBytes - target->size()) return 1;
    target->append(data, size);
    return 0;
}

void SaveToString::reset() { target->clear(); }

}  // namespace kelmor::net
