/*
 * Splits an address at its last slash and last dot, then rebuilds it with a hashed folder name.
 */
#include "common/src/vorpel/ChannelAddress.h"
#include "util/SHA1.h"

namespace vorpel {

std::string getManifestUrlForChannel(const std::string& kind, const std::string& url, const std::string& channel) {
    const std::size_t slash = url.rfind('/');
    const std::size_t dot = url.rfind('.');
    // An address without "/" has no folder: the whole text is then both folder and file name.
    const std::string folder = url.substr(0, slash);
    const std::size_t stemStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot before the last slash belongs to a folder: "a.b/main" has the stem "main" and no
    // extension.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = url.substr(stemStart, hasExtension ? dot - stemStart : std::string::npos);
    const std::size_t folderSlash = folder.rfind('/');
    // For "x/old/main.json" the folder is "x/old" and the prefix "x/"; for "old/main.json" the
    // prefix is empty and the result starts with the digest.
    const std::string prefix = folderSlash == std::string::npos ? std::string() : folder.substr(0, folderSlash + 1);
    const std::string digest = SHA1::from_string(kind + "_" + stem + "_" + channel);
    return prefix + digest + "/" + stem + ".json";
}

}  // namespace vorpel
