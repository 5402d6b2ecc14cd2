#pragma once
// The plan that turns an installed release (current) into the release to install (target):
// the downloads that must land in the staging folder, then the filesystem operations in
// execution order. A pure computation: it touches neither disk nor network and logs nothing.
//
// Callers may rely on:
//  - the order: deletions (files and links, path order), folder removals (deepest first),
//    folder creations (parents first), file contents (path order), links, permission changes;
//  - at most one download per distinct content, in the order the plan first needs it, each
//    stored at the staged path (staging folder / content SHA-1) that CopyFile and Decompress
//    read from unchanged;
//  - `valid` false with no operation and no download when either release is invalid, or when
//    some content has no source the updater can fetch (kind 2, raw or LZMA).
// The target must not change during the call.
#include <cstdint>
#include <string>
#include <vector>

#include "common/src/vorpel/Release.h"
#include "filesystem/path.h"

namespace vorpel {

enum class UpdateOperationType : std::uint32_t {
    CopyFile = 0,        // staged `source` to `destination`, applying `executable`
    DeleteFile = 1,      // the file or link at `destination`
    Mklink = 2,          // a link at `source` whose content is `destination`
    Mkdir = 3,           // `destination`
    Rmdir = 4,           // the (by then empty) `destination`
    SetPermissions = 5,  // set or clear the executable permission of `destination`
    Decompress = 6,      // the staged LZMA-alone `source` into `destination`, applying `executable`
};

struct update_operation {
    UpdateOperationType type = UpdateOperationType::CopyFile;
    kelmor::filesystem::path source;
    kelmor::filesystem::path destination;
    bool executable = false;
    std::uint64_t weight = 0;  // cost of the step: the file's size, 4096 for the others
};

struct download_operation {
    CompressionType compression = CompressionType::Raw;
    std::string sha1;         // of the final content
    std::string source_sha1;  // of the data as served
    std::string url;
    std::uint64_t size = 0;  // of the data as served
    kelmor::filesystem::path target;

    download_operation() = default;
    download_operation(const file_entry& file, const source_entry& source, const kelmor::filesystem::path& target);
};

struct update_solution {
    bool valid = true;
    std::vector<update_operation> operations;
    std::vector<download_operation> downloads;
};

// The SHA-1 of empty input.
extern const std::string hash_of_empty_string;

update_solution computeUpdateSolution(const kelmor::filesystem::path& staging, const release& current,
                                      const release& target);

}  // namespace vorpel
