#pragma once
// The SHA-1 of files during a folder inspection, kept together with each file's modification
// time so that a file whose time has not changed is not hashed again.
//
// The in-memory form lives for one inspection. The persistent form loads its cache file when
// made and writes it back (through a temporary file renamed over it) when destroyed or on
// `saveNow`; a damaged cache file costs only the cache, and a cache that cannot be written is
// skipped silently. A file whose path holds a line break is never written to the cache file
// (one line could not hold it), so it is hashed again by the next inspection.
//
// `getHash` may be called from several threads at once; the lock guards the map only and is
// never held while a file is read. It returns the empty text when the file cannot be read, and
// never remembers such a result.
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

class Sha1Cacher {
public:
    explicit Sha1Cacher(const kelmor::filesystem::base_filesystem& fs);
    Sha1Cacher(const kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& cacheFile);
    ~Sha1Cacher();

    Sha1Cacher(const Sha1Cacher&) = delete;
    Sha1Cacher& operator=(const Sha1Cacher&) = delete;

    std::string getHash(const kelmor::filesystem::path& file);

    // Writes the cache file; does nothing in the in-memory form.
    void saveNow();

private:
    void load();

    bool persistent;
    const kelmor::filesystem::base_filesystem& fs;
    kelmor::filesystem::path cacheFile;
    std::mutex mutex;
    std::map<kelmor::filesystem::path, std::pair<std::string, kelmor::filesystem::file_time>,
             kelmor::filesystem::fast_path_compare>
        entries;
};
