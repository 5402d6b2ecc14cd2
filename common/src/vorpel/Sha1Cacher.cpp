/*
 * Answers hash requests from a map keyed by path, where an entry counts only while its stored
 * modification time equals the file's current one. A miss hashes the file and replaces the entry.
 * In the persistent form the map is filled from the cache file during construction and written out
 * by saveNow, which the destructor also calls.
 */
#include "common/src/vorpel/Sha1Cacher.h"

#include <optional>
#include <string_view>

#include "common/src/vorpel/Sha1CacheFile.h"
#include "common/src/vorpel/WholeFile.h"
#include "common/src/utils/SentryBuilders.h"
#include "logging/Log.h"
#include "util/SHA1.h"

using kelmor::filesystem::path;

namespace {

void reportMalformedLine(const std::string& text) {
    SENTRY_BREADCRUMB(Error, file) << KELMOR_LOG(Error) << "Error reading cached SHA-1: " << text;
    SENTRY_EVENT(Error) << "Failed to read sha1 line";
}

}  // namespace

Sha1Cacher::Sha1Cacher(const kelmor::filesystem::base_filesystem& fs) : persistent(false), fs(fs) {}

Sha1Cacher::Sha1Cacher(const kelmor::filesystem::base_filesystem& fs, const path& cacheFile)
    : persistent(true), fs(fs), cacheFile(cacheFile) {
    // Fills the map without taking the mutex, as no other thread can use the object before its
    // constructor returns.
    load();
}

Sha1Cacher::~Sha1Cacher() { saveNow(); }

void Sha1Cacher::load() {
    std::error_code ec;
    const std::optional<std::string> text = vorpel::readWholeFile(fs, cacheFile, ec);
    // An unreadable or absent cache file leaves the map empty and is not reported, unlike a
    // malformed line.
    if (!text) return;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // With no line break left, end is npos and substr takes the whole remainder, so a last
        // line without "\n" is still read.
        const std::string_view text_line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::optional<sha1_cache::line> parsed = sha1_cache::parseLine(text_line);
        if (!parsed) {
            // A damaged file is trusted for nothing: what was read before the damage goes too.
            entries.clear();
            reportMalformedLine(std::string(text_line));
            return;
        }
        // If a path occurs twice, the later line wins.
        entries[parsed->file] = {std::move(parsed->sha1), parsed->modified};
    }
}

std::string Sha1Cacher::getHash(const path& file) {
    std::optional<std::pair<std::string, kelmor::filesystem::file_time>> cached;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(file);
        // The record is copied out, since another thread may replace the map's entry once the lock
        // is released.
        if (found != entries.end()) cached = found->second;
    }
    std::error_code ignored;  // an unknown time only means the file is hashed again
    // Read before hashing on purpose: if the file changes meanwhile, the older time is stored with
    // the hash, and a later call sees a different time and hashes again.
    const kelmor::filesystem::file_time modified = fs.last_write_time(file, ignored);
    if (cached && cached->second == modified) return cached->first;

    std::string sha1 = SHA1::from_file(file.toUnixyPath());
    if (sha1.empty()) return sha1;  // unreadable: nothing worth remembering
    // Two threads that miss on the same file both hash it, and the one that locks last leaves its
    // entry.
    std::lock_guard<std::mutex> lock(mutex);
    entries[file] = {sha1, modified};
    return sha1;
}

void Sha1Cacher::saveNow() {
    if (!persistent) return;
    std::lock_guard<std::mutex> lock(mutex);
    std::string text;
    for (const auto& [file, record] : entries) {
        // Such a file is hashed again next time; its line would have cost every other one.
        if (sha1_cache::fitsOnALine(file)) text += sha1_cache::formatLine(file, record.first, record.second);
    }

    // The cache file is replaced whole or not at all.
    const path temporary = path::fromAbstractPath(cacheFile.toAbstractPath() + "_tmp");
    std::error_code ec;
    kelmor::filesystem::file_handle handle = fs.open_file(temporary, "w", ec);
    if (ec) return;
    const bool written = fs.write_file(handle, text.data(), static_cast<unsigned long>(text.size()), ec);
    // Closing is attempted even after a failed write, so the handle is not leaked; either failure
    // then returns before the rename, leaving the previous cache file in place.
    const bool closed = fs.close_file(handle, ec);
    if (!written || !closed || ec) return;
    fs.rename(temporary, cacheFile, ec);
}
