// Where the product manifest of a channel lives, derived from the built-in manifest address.
//
// The folder segment just before the file name is replaced by the SHA-1 of
// kind + "_" + stem + "_" + channel (40 lower-case hex digits) and the file name becomes the
// stem (the name without its last extension) with ".json". A pure function of its arguments.
#pragma once

#include <string>

namespace vorpel {

std::string getManifestUrlForChannel(const std::string& kind, const std::string& url, const std::string& channel);

}  // namespace vorpel
