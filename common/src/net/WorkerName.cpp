#include "common/src/net/WorkerName.h"

#include <pthread.h>

#include <string>

namespace kelmor::net {
void nameWorkerThread(const char* name) {
    // Linux keeps at most 15 characters of a thread name.
    const std::string shortened = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), shortened.c_str());
}
}  // namespace kelmor::net
