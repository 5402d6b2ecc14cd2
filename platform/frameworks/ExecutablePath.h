#pragma once
// Stand-in for the loader's executable path query (_NSGetExecutablePath).
#include <cstdint>

namespace kelmor::platform::frameworks {

// Writes the running executable's path, NUL-terminated, into `buffer` of `*size` bytes and
// answers 0. When the buffer is too small it answers -1 and sets `*size` to the bytes needed;
// when the path cannot be read at all it answers -1 and leaves `*size` alone. The text is the
// loader's, not necessarily a real path: callers resolve it themselves.
int getExecutablePath(char* buffer, std::uint32_t* size);

} // namespace kelmor::platform::frameworks
