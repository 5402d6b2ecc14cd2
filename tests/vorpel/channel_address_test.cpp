#include <gtest/gtest.h>

#include <string>

#include "common/src/vorpel/ChannelAddress.h"

namespace {

struct ChannelCase {
    std::string url;
    std::string channel;
    std::string expected;
};

TEST(ManifestUrlForChannel, ReplacesTheIdentifierSegmentByTheChannelDigest) {
    // Digests: SHA-1 of "launcher_" + stem + "_" + channel, computed independently.
    const ChannelCase cases[] = {
        {"https://cdn.example/v1/products/launcher/0123456789abcdef0123456789abcdef01234567/mac-os.json", "beta",
         "https://cdn.example/v1/products/launcher/90d7c66d02d60563c205648699e8ecca377c67d6/mac-os.json"},
        // "release" is derived like any other name when a caller asks for it.
        {"https://cdn.example/v1/products/launcher/ff/mac-os.json", "release",
         "https://cdn.example/v1/products/launcher/a87af892a521bbb7d1b0005b14d3df69b411f443/mac-os.json"},
        // A last segment without "." is the whole stem and still gets ".json"; the dot of the host
        // does not count.
        {"https://cdn.example/v1/products/launcher/abc/feed", "snapshot",
         "https://cdn.example/v1/products/launcher/655fa2e4efdf06bf5c4f9a890635c6f4c6e874aa/feed.json"},
        // Only the last "." ends the stem.
        {"https://h/x/y/a.b.c", "x", "https://h/x/47a187ae062bbe560e222322cc2e6ecbfa9efd4d/a.b.json"},
        // A trailing "/" leaves an empty stem.
        {"https://h/x/y/", "c", "https://h/x/08b1e8a8eb62b7fe53215cceb07d92d295478a80/.json"},
        // No "/" at all: no prefix survives.
        {"noslash", "c", "b2ab1ef742bc815a58ca2cc23b509d704e1d5c93/noslash.json"},
    };
    for (const ChannelCase& c : cases)
        EXPECT_EQ(vorpel::getManifestUrlForChannel("launcher", c.url, c.channel), c.expected) << c.url;
}

TEST(ManifestUrlForChannel, KindAndChannelBothEnterTheDigest) {
    const std::string url = "https://h/v1/products/launcher/id/mac-os.json";
    const std::string beta = vorpel::getManifestUrlForChannel("launcher", url, "beta");
    EXPECT_NE(beta, vorpel::getManifestUrlForChannel("launcher", url, "alpha"));
    EXPECT_NE(beta, vorpel::getManifestUrlForChannel("game", url, "beta"));
    EXPECT_EQ(beta, vorpel::getManifestUrlForChannel("launcher", url, "beta"));
}

}  // namespace
