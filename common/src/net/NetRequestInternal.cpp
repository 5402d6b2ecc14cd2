/*
 * Releases a record's libcurl state; the nulled pointers make a repeated call harmless.
 */
#include "common/src/net/NetRequestInternal.h"

#include "common/src/net/CurlWrap.h"

namespace kelmor::net {

void NetRequestInternal::releaseTransfer() {
    // The handle may still point at the header list, so it goes first.
    if (easy != nullptr) CurlWrap::easy_cleanup(easy);
    if (headerList != nullptr) CurlWrap::slist_free_all(headerList);
    easy = nullptr;
    headerList = nullptr;
}

}  // namespace kelmor::net
