#pragma once
// Releases written by hand for plan tests, and plans turned into short texts so that a whole
// expected plan reads as one list.
#include <string>
#include <vector>

#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/UpdateSolution.h"

namespace vorpel::testing {

// 40 hex digits made of one repeated digit: content('a') is "aaaa...a".
inline std::string content(char digit) { return std::string(40, digit); }

class release_builder {
public:
    using path = kelmor::filesystem::path;

    release_builder& file(const std::string& p, char digit, bool executable = false, std::uint64_t size = 10) {
        built.files[path::fromUnixyPath(p)] = file_entry{content(digit), executable, size};
        return *this;
    }
    release_builder& dir(const std::string& p) {
        built.directories.insert(path::fromUnixyPath(p));
        return *this;
    }
    release_builder& link(const std::string& p, const std::string& target) {
        built.links[path::fromUnixyPath(p)] = path::fromUnixyPath(target);
        return *this;
    }
    release_builder& source(char digit, CompressionType compression, std::uint64_t size,
                            std::uint32_t kind = download_source_kind) {
        const std::string served = std::string(39, digit) + (compression == CompressionType::Lzma ? "1" : "0");
        built.sources[content(digit)].insert(
            source_entry{kind, compression, served, "http://127.0.0.1/" + served, size});
        return *this;
    }
    // A raw source of the file's own size for every content that has none yet.
    release_builder& rawSources() {
        for (const auto& [p, entry] : built.files) {
            if (built.sources.count(entry.sha1) == 0) {
                built.sources[entry.sha1].insert(
                    source_entry{download_source_kind, CompressionType::Raw, entry.sha1, "http://127.0.0.1/" + entry.sha1,
                                 entry.size});
            }
        }
        return *this;
    }
    release_builder& invalid() {
        built.valid = false;
        return *this;
    }

    release built;
};

// "delete a/b", "rmdir d", "mkdir d", "copy @aaaa a +x", "decompress @bbbb b", "link l -> t",
// "perm a -x": staged paths show the first four digits of the content's SHA-1.
inline std::string describe(const update_operation& op) {
    const auto staged = [](const kelmor::filesystem::path& p) {
        std::string shown = "@";
        if (!p.components.empty()) shown.append(p.components.back(), 0, 4);
        return shown;
    };
    const std::string flag = op.executable ? " +x" : " -x";
    switch (op.type) {
    case UpdateOperationType::DeleteFile: return "delete " + op.destination.toUnixyPath();
    case UpdateOperationType::Rmdir: return "rmdir " + op.destination.toUnixyPath();
    case UpdateOperationType::Mkdir: return "mkdir " + op.destination.toUnixyPath();
    case UpdateOperationType::CopyFile: return "copy " + staged(op.source) + " " + op.destination.toUnixyPath() + flag;
    case UpdateOperationType::Decompress:
        return "decompress " + staged(op.source) + " " + op.destination.toUnixyPath() + flag;
    case UpdateOperationType::Mklink: return "link " + op.source.toUnixyPath() + " -> " + op.destination.toUnixyPath();
    case UpdateOperationType::SetPermissions: return "perm " + op.destination.toUnixyPath() + flag;
    }
    return "?";
}

inline std::vector<std::string> describe(const update_solution& plan) {
    std::vector<std::string> texts;
    for (const update_operation& op : plan.operations) texts.push_back(describe(op));
    return texts;
}

// The contents downloaded, as the first four digits of their SHA-1, in plan order.
inline std::vector<std::string> downloadedContents(const update_solution& plan) {
    std::vector<std::string> texts;
    for (const download_operation& download : plan.downloads) texts.push_back(download.sha1.substr(0, 4));
    return texts;
}

}  // namespace vorpel::testing
