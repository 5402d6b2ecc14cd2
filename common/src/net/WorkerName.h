#pragma once
// Names the calling thread for debuggers and crash reports.

namespace kelmor::net {
void nameWorkerThread(const char* name);
}
