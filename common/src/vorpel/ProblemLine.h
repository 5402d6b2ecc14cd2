#pragma once
// Problems found while building a release go to standard error, one line per problem. The line
// is assembled first and written in one piece, then flushed, so lines from several builders
// never interleave within a line and none is lost if the process ends right after.
#include <iostream>
#include <sstream>

namespace vorpel::detail {

template <class... Parts>
void writeProblemLine(const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    std::cerr << line.str() << std::flush;
}

}  // namespace vorpel::detail
