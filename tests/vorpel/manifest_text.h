/*
 * The builders nest: download makes one download object, fileEntry wraps downloads into a file,
 * manifest joins path and entry pairs, and fromText turns the finished text into a release.
 * Strings are pasted in without escaping, so a quote or backslash in an argument must already be
 * escaped for JSON.
 */
#pragma once
// Release manifests written as JSON text for tests, and the release and standard-error lines
// that the builder makes of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/src/vorpel/Release.h"

namespace vorpel::testing::manifest_text {

using kelmor::filesystem::path;

// Forty hexadecimal digits, the length of a SHA-1 in text, so these have the form of real digests
// while staying easy to tell apart.
inline const std::string a40(40, 'a');
inline const std::string b40(40, 'b');
inline const std::string c40(40, 'c');

inline std::string download(const std::string& sha1, std::uint64_t size, const std::string& url = "http://127.0.0.1/x") {
    return R"({"sha1": ")" + sha1 + R"(", "size": )" + std::to_string(size) + R"(, "url": ")" + url + R"("})";
}
inline std::string fileEntry(const std::string& downloads, bool executable = false) {
    return R"({"type": "File", "executable": )" + std::string(executable ? "true" : "false") +
           R"(, "downloads": {)" + downloads + "}}";
}
inline std::string rawFile(const std::string& sha1 = a40) { return fileEntry(R"("raw": )" + download(sha1, 3)); }
inline std::string linkEntry(const std::string& target) { return R"({"type": "Link", "target": ")" + target + R"("})"; }
inline const std::string directoryEntry = R"({"type": "Directory"})";

// A manifest from (path text, entry JSON) pairs; path texts are JSON string contents.
inline std::string manifest(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = R"({"files": {)";
    // Entries keep the order given and repeated paths are not merged, so a test controls exactly
    // what the reader meets.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + entries[i].first + "\": " + entries[i].second;
    }
    return text + "}}";
}

struct built {
    release r;
    std::string errors;
};

inline built fromText(const std::string& text) {
    ::testing::internal::CaptureStderr();
    // Runs as its own statement so that all its messages are written before the capture is
    // collected below.
    release r = release::fromVorpelManifestContents(text);
    return {std::move(r), ::testing::internal::GetCapturedStderr()};
}

inline path p(const std::string& text) { return path::fromUnixyPath(text); }

}  // namespace vorpel::testing::manifest_text
