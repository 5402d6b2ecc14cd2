// The target side of an update: the release a release manifest describes.
#include <utility>
#include <vector>

#include "common/src/vorpel/WholeFile.h"
#include "common/src/vorpel/ManifestSafety.h"
#include "common/src/vorpel/Manifests.h"
#include "common/src/vorpel/ProblemLine.h"
#include "common/src/vorpel/Release.h"
#include "util/StringUtils.h"

namespace vorpel {
namespace {

using kelmor::filesystem::path;
using detail::writeProblemLine;

// Every folder of `directories` has its ancestors there too, so the first ancestor already
// present ends the climb: entries deep in one folder cost one step each, not one per level.
void addAncestors(release& r, const path& p) {
    for (path parent = p.parent_path(); !parent.empty(); parent = parent.parent_path()) {
        if (!r.directories.insert(parent).second) return;
    }
}

void addDirectory(release& r, const path& p) {
    if (r.directories.insert(p).second) addAncestors(r, p);
}

CompressionType compressionNamed(const std::string& name) {
    CompressionType compression = CompressionType::Unknown;
    reflection::fromString<CompressionType, util::CaseInsensitiveCompare>(name, &compression);
    return compression;
}

void addLink(release& r, const path& p, const SourceEntry& entry) {
    if (!entry.target.get().has_value() || entry.target.get()->empty()) {
        writeProblemLine("symlink ", p, " target is empty...\n");
        r.valid = false;
        return;
    }
    addAncestors(r, p);
    r.links[p] = path::fromUnixyPath(*entry.target.get());
}

// The usable sources of a file, in download-name order. Sources without an address are
// skipped; one whose served SHA-1 is malformed makes the release invalid.
std::vector<source_entry> sourcesOf(release& r, const path& p, const SourceEntry& entry) {
    std::vector<source_entry> found;
    for (const auto& [name, download] : entry.downloads.get()) {
        if (download.url.get().empty()) {
            writeProblemLine("ignoring ", name, " source of ", p, " without an URL...\n");
            continue;
        }
        if (!isContentSha1(download.sha1.get())) {
            writeProblemLine(name, " source of ", p, " has a malformed SHA-1...\n");
            r.valid = false;
            continue;
        }
        if (!isSizeInRange(download.size.get())) {
            writeProblemLine(name, " source of ", p, " has a size out of range: ", download.size.get(), "...\n");
            r.valid = false;
            continue;
        }
        found.push_back(source_entry{download_source_kind, compressionNamed(name), download.sha1.get(),
                                     download.url.get(), download.size.get()});
    }
    return found;
}

// Sources of equal size are one element of the set, the first inserted staying: a form the
// updater can fetch goes in before a form of an unknown compression, so the latter never
// shadows the former, and takes the place of one that another file of the same content left.
void insertSources(release::source_set& set, std::vector<source_entry> sources) {
    for (const bool fetchable : {true, false}) {
        for (source_entry& source : sources) {
            const bool known = source.compression != CompressionType::Unknown;
            if (known != fetchable) continue;
            const auto same = set.find(source);
            if (known && same != set.end() && same->compression == CompressionType::Unknown) set.erase(same);
            set.insert(std::move(source));
        }
    }
}

void addFile(release& r, const path& p, const SourceEntry& entry) {
    const auto raw = entry.downloads.get().find("raw");
    if (raw == entry.downloads.get().end()) {
        writeProblemLine("File ", p, " has no raw download entry.\n");
        r.valid = false;
        return;
    }
    const file_entry file{raw->second.sha1.get(), entry.executable.get(), raw->second.size.get()};
    if (!isContentSha1(file.sha1)) {
        writeProblemLine("File ", p, " has a malformed raw SHA-1.\n");
        r.valid = false;
        return;
    }
    if (!isSizeInRange(file.size)) {
        writeProblemLine("File ", p, " has a size out of range: ", file.size, ".\n");
        r.valid = false;
        return;
    }
    std::vector<source_entry> sources = sourcesOf(r, p, entry);
    if (sources.empty()) {
        writeProblemLine("file ", p, ", has no downloads... it's pure bad.\n");
        r.valid = false;
        return;
    }
    insertSources(r.sources[file.sha1], std::move(sources));
    addAncestors(r, p);
    r.files[p] = file;
}

}  // namespace

release release::fromVorpelManifest(const ReleaseManifest& manifest) {
    release r;
    path_set seen;
    for (const auto& [text, entry] : manifest.files.get()) {
        const path p = path::fromUnixyPath(text);
        if (!seen.insert(p).second) {
            writeProblemLine("we already have this path... ", p, "\n");
            r.valid = false;
            continue;
        }
        if (!isPlainRelativePath(p)) {
            writeProblemLine("path ", printableText(text), " is not a plain relative path...\n");
            r.valid = false;
            continue;
        }
        switch (entry.type.get()) {
        case SourceType::Directory:
            addDirectory(r, p);
            break;
        case SourceType::Link:
            addLink(r, p, entry);
            break;
        case SourceType::File:
            addFile(r, p, entry);
            break;
        default:
            r.valid = false;
            break;
        }
    }
    checkWholeRelease(r);
    return r;
}

release release::fromVorpelManifestContents(const std::string& text) {
    std::optional<ReleaseManifest> manifest = readReleaseManifest(text);
    if (!manifest) {
        release empty;
        empty.valid = false;
        return empty;
    }
    return fromVorpelManifest(*manifest);
}

release release::fromVorpelManifestFile(kelmor::filesystem::base_filesystem& fs, const path& file,
                                        std::error_code& ec) {
    std::optional<std::string> text = readWholeFile(fs, file, ec);
    if (!text) {
        release empty;
        empty.valid = false;
        return empty;
    }
    return fromVorpelManifestContents(*text);
}

}  // namespace vorpel
