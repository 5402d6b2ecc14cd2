#pragma once
// The network library's one-time global start. Call once before the first transfer; false
// means libcurl could not start, and every transfer would fail.

namespace kelmor::net {
bool initialize();
}
