/*
 * Passes the start to CurlWrap, where repeated calls simply return true.
 */
#include "common/src/net/NetInit.h"

#include "common/src/net/CurlWrap.h"

namespace kelmor::net {
bool initialize() { return CurlWrap::initialize(); }
}  // namespace kelmor::net
