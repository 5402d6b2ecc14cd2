// The content backend's two documents as plain structures, and their strict readers.
//
// The product manifest maps each component name to its releases in document order; a release
// manifest maps each relative path of one release to a file (with its downloads), a directory
// or a link. Reading is all or nothing: a document with any error yields the empty optional,
// and every error is logged and reported as an error event ("Error parsing manifest: ...").
// Members are matched without regard to case; map keys (components, paths, download names)
// are exact. The readers may run on any thread; the product manifest reader registers the
// manifest types itself when `vorpel::init` has not run, so it never mistakes a document for an
// empty product.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reflection/EnumTypeInfo.h"
#include "reflection/StructField.h"

namespace vorpel {

// One object on the content backend: its address and the SHA-1 and size of the served bytes.
struct Downloadable {
    REFLECTION_STRUCT(Downloadable);
    REFLECTION_FIELD(sha1, std::string);
    REFLECTION_FIELD(size, unsigned long long);
    REFLECTION_FIELD(url, std::string);
};

REFLECTION_ENUM(SourceType, int, File, Directory, Link);

// One path of a release: a file with its downloads keyed by compression name ("raw", "lzma"),
// a directory, or a link with its target.
struct SourceEntry {
    REFLECTION_STRUCT(SourceEntry);
    REFLECTION_FIELD(downloads, std::map<std::string, Downloadable>);
    REFLECTION_FIELD(target, std::optional<std::string>);
    REFLECTION_FIELD(executable, bool);
    REFLECTION_FIELD(type, SourceType);  // File unless the document says otherwise
};

struct ReleaseManifest {
    REFLECTION_STRUCT(ReleaseManifest);
    REFLECTION_FIELD(files, std::map<std::string, SourceEntry>);
};

// Roll-out state: clients whose (group XOR client identity) mod 100 is below progress get it.
struct Availability {
    REFLECTION_STRUCT(Availability);
    REFLECTION_FIELD(group, unsigned int);
    REFLECTION_FIELD(progress, int);
};

struct ReleaseVersion {
    REFLECTION_STRUCT(ReleaseVersion);
    REFLECTION_FIELD(name, std::string);
    REFLECTION_FIELD(released, std::string);  // held as text, never interpreted
};

// One release of a component in the product manifest.
struct Release {
    REFLECTION_STRUCT(Release);
    REFLECTION_FIELD(availability, Availability);
    REFLECTION_FIELD(manifest, Downloadable);
    REFLECTION_FIELD(version, ReleaseVersion);
};

// The product manifest's root: component name to its releases in document order.
using ProductManifest = std::map<std::string, std::vector<Release>>;

// Registers every manifest type with the reflection layer. Safe to call more than once and from
// several threads; the work is done once.
void init();

// Strict reader of one document type; the empty optional when the text has any error.
// Provided for ProductManifest and ReleaseManifest.
template <class T>
std::optional<T> readManifest(const std::string& text);

std::optional<ProductManifest> readProductManifest(const std::string& text);
std::optional<ReleaseManifest> readReleaseManifest(const std::string& text);

}  // namespace vorpel
