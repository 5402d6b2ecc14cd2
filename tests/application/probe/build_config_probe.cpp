// A fresh process whose static objects read the build constants while the program starts and
// while it ends. Usage: application_build_config_probe <file>; the caller compares the two
// snapshots in the file with the constants it sees itself.
#include <cstdio>
#include <cstring>
#include <string>

#include "application/BuildConfig.h"

namespace {

// Plain storage: set by main, still valid while the static objects are destroyed.
char outputFile[4096];

std::string snapshot() {
    std::string text;
    for (const char* field :
         {BuildConfig.version, BuildConfig.buildTime, BuildConfig.commitHash, BuildConfig.updateManifestURL,
          BuildConfig.javaMainClass, BuildConfig.appDataName, BuildConfig.shortLinkURL, BuildConfig.secondLauncherType})
        text += std::string(field ? field : "(null)") + "\n";
    return text;
}

struct ReadsAtBothEnds {
    ReadsAtBothEnds() : atStart(snapshot()) {}
    ~ReadsAtBothEnds() {
        if (outputFile[0] == '\0') return;
        if (std::FILE* out = std::fopen(outputFile, "w")) {
            const std::string text = "start\n" + atStart + "exit\n" + snapshot();
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }
    std::string atStart;
} readsAtBothEnds;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) >= sizeof outputFile) return 2;
    std::strcpy(outputFile, argv[1]);
    return 0;
}
