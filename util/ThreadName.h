#pragma once
// Names the calling thread for debuggers and process listings. Linux keeps at most 15 bytes of a
// thread name, so a longer name is cut; naming is best effort and never fails the caller.
#include <string>

namespace utils {

void set_thread_name(const std::string& name);

} // namespace utils
