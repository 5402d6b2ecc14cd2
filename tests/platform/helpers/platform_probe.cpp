// Writes the application folder and executable path, as the platform answers them for this
// program's own arguments, to the file named by the first argument.
#include "platform/Platform.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::vector<std::string> args(argv, argv + argc);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << kelmor::platform::getApplicationDir(args).toUnixyPath() << "\n"
        << kelmor::platform::getApplicationExecutableName(args).toUnixyPath() << "\n";
    return out.flush() ? 0 : 3;
}
