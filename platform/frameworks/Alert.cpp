#include "platform/frameworks/Alert.h"

#include <cstdio>

namespace kelmor::platform::frameworks {

long Alert::runModal() {
    // One write, so the two texts stay together even when other threads log at the same time.
    const std::string shown = messageText_ + "\n" + informativeText_ + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
    return AlertFirstButtonReturn;
}

} // namespace kelmor::platform::frameworks
