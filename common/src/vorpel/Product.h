// The product manifest as the launcher configuration receives it.
//
// `components` is disengaged when no product manifest could be read (no text, an unreadable
// file, or a document with errors); an engaged but empty map is a readable manifest that lists
// no component. Releases keep their manifest order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/src/vorpel/Manifests.h"
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace vorpel {

struct product {
    std::optional<std::map<std::string, std::vector<Release>>> components;

    // Empty text gives an empty product without parsing; otherwise the strict reader decides.
    static product fromVorpelManifestContents(const std::string& text);
    static product fromVorpelManifest(const std::map<std::string, std::vector<Release>>& manifest);
    // Reads the whole file through `fs`; a failing step gives an empty product with `ec` set,
    // a successful read clears `ec`.
    static product fromVorpelManifestFile(kelmor::filesystem::base_filesystem& fs,
                                          const kelmor::filesystem::path& file, std::error_code& ec);
};

}  // namespace vorpel
