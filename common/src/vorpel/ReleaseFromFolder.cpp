// The installed side of an update: the release a folder on disk holds, with the SHA-1 of every
// file computed on a pool of eight threads, smallest files first.
#include <exception>
#include <limits>
#include <utility>

#include "common/src/vorpel/ProblemLine.h"
#include "common/src/vorpel/Release.h"
#include "common/src/vorpel/Sha1Cacher.h"
#include "filesystem/recursive_directory_iterator.h"
#include "util/ThreadPool.h"

namespace vorpel {
namespace {

using kelmor::filesystem::file_status;
using kelmor::filesystem::file_type;
using kelmor::filesystem::path;
using detail::writeProblemLine;

// What a hashing job hands back: `relative` becomes the key in `files`, `full` serves the message
// about an unreadable file, and an empty `entry.sha1` marks a failure.
struct hashed_file {
    path relative;
    path full;
    file_entry entry;
};

constexpr int hashing_threads = 8;

// What an entry the release model cannot hold is, for the finding of a failed inspection.
const char* kindName(file_type type) {
    switch (type) {
    case file_type::block:
        return "block device";
    case file_type::character:
        return "character device";
    case file_type::fifo:
        return "fifo";
    case file_type::socket:
        return "socket";
    default:
        return "entry of an unknown kind";
    }
}

void noteFinding(std::string& finding, std::string text) {
    if (finding.empty()) finding = std::move(text);
}

// Clamps sizes beyond the signed range, since casting 2^63 directly would give a negative priority
// and move the largest file to the wrong end of the queue.
long long hashingPriority(std::uint64_t size) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
    return static_cast<long long>(size < largest ? size : largest);
}

// Walks the tree on the calling thread, queueing every regular file for hashing. Returns false
// when the walk had to stop.
bool walk(kelmor::filesystem::base_filesystem& fs, const path& root, const release::path_set& leftOut,
          Sha1Cacher& cache, threadpool::Worker<hashed_file>& hashing, release& r, std::error_code& ec,
          std::string& finding) {
    const auto rootNames = root.components.size();
    for (kelmor::filesystem::recursive_directory_iterator it(fs, root, ec); !it.at_end(); ++it) {
        if (ec) {
            writeProblemLine("Error while iterating:", ec.message(), "\n");
            return false;
        }
        path relative = it->path;
        relative.erase_first_n(rootNames);
        if (!leftOut.empty() && leftOut.count(relative) != 0) {
            it.disable_recursion_pending();
            continue;
        }
        path full = root / relative;
        const file_status status = fs.symlink_status(full, ec);
        if (ec) {
            writeProblemLine("symlink_status failed with path ", full, " error: ", ec.message(), "\n");
            return false;
        }
        switch (status.type) {
        case file_type::directory:
            r.directories.insert(std::move(relative));
            break;
        case file_type::symlink: {
            path target = fs.read_symlink(full, ec);
            if (ec) return false;
            r.links[std::move(relative)] = std::move(target);
            break;
        }
        case file_type::regular: {
            const std::uint64_t size = fs.file_size(full, ec);
            if (ec) {
                writeProblemLine("file_size failed with path ", full, " error: ", ec.message(), "\n");
                return false;
            }
            const bool executable = status.permissions == 1;
            hashing.addWork(
                [&cache, relative = std::move(relative), full = std::move(full), size, executable]() {
                    hashed_file done{relative, full, file_entry{{}, executable, size}};
                    try {
                        done.entry.sha1 = cache.getHash(full);
                    } catch (const std::exception&) {
                        done.entry.sha1.clear();  // reported as unreadable by the collector
                    }
                    return done;
                },
                hashingPriority(size));
            break;
        }
        default:
            writeProblemLine(full, " is something we can't handle yet\n");
            noteFinding(finding, full.toUnixyPath() + " is a " + kindName(status.type));
            return false;
        }
    }
    return true;
}

void collect(threadpool::Worker<hashed_file>& hashing, release& r, std::string& finding) {
    for (hashed_file& done : hashing.consumeResults()) {
        if (done.entry.sha1.empty()) {
            // The digest of nothing would pass for an empty file and hide the damage.
            writeProblemLine("could not read ", done.full, " to hash it\n");
            noteFinding(finding, done.full.toUnixyPath() + " could not be read");
            r.valid = false;
            continue;
        }
        r.files[std::move(done.relative)] = std::move(done.entry);
    }
}

release inspect(kelmor::filesystem::base_filesystem& fs, const path& root, const release::path_set& leftOut,
                Sha1Cacher& cache, std::error_code& ec, std::string& finding) {
    release r;
    ec.clear();
    finding.clear();
    try {
        threadpool::Worker<hashed_file> hashing("sha1_worker", hashing_threads);
        if (!walk(fs, root, leftOut, cache, hashing, r, ec, finding)) r.valid = false;
        if (ec) {
            writeProblemLine("Failed to iterate over the ", root, " directory: ", ec.message(), "\n");
            r.valid = false;
        }
        collect(hashing, r, finding);
    } catch (const std::exception& e) {
        // No thread for the pool, or no memory: the folder could not be described.
        writeProblemLine("Inspection of ", root, " failed: ", e.what(), "\n");
        noteFinding(finding, e.what());
        r.valid = false;
    }
    return r;
}

}  // namespace

release release::fromInspectedFolder(kelmor::filesystem::base_filesystem& fs, const path& root, std::error_code& ec) {
    std::string finding;
    return fromInspectedFolder(fs, root, path_set{}, ec, finding);
}

release release::fromInspectedFolder(kelmor::filesystem::base_filesystem& fs, const path& root,
                                     const path_set& leftOut, std::error_code& ec, std::string& finding) {
    Sha1Cacher cache(fs);
    return inspect(fs, root, leftOut, cache, ec, finding);
}

release release::fromInspectedFolderWithPersistentCache(kelmor::filesystem::base_filesystem& fs, const path& root,
                                                        const path& cacheFile, std::error_code& ec) {
    Sha1Cacher cache(fs, cacheFile);
    std::string finding;
    return inspect(fs, root, path_set{}, cache, ec, finding);
}

}  // namespace vorpel
