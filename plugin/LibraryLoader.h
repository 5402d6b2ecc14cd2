#pragma once
// The seam between the plug-in host and the system's loader: open a library from a path, find
// a symbol in it. PluginLibrary goes through it, so tests can hand the host the sample core or
// a stand-in that is broken in a chosen way.
//
//     std::unique_ptr<LoadedLibrary> code = bundleLoader().open(folder / "launcher.bundle");
//     void* run = code ? code->findSymbol("RunLauncher") : nullptr;
//
// An empty answer from open means no library can be made from the path; a null symbol means
// the library lacks it (or its code cannot be loaded). Neither throws.
#include <memory>

#include "filesystem/path.h"

class LoadedLibrary {
public:
    virtual ~LoadedLibrary() = default;
    // Null when the name is null or not found.
    virtual void* findSymbol(const char* name) = 0;
};

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    virtual std::unique_ptr<LoadedLibrary> open(const kelmor::filesystem::path& libraryPath) const = 0;
};

// The macOS form: `libraryPath` is a bundle folder (B/Contents/MacOS/<B without extension>), made
// by the frameworks layer; the first symbol lookup loads its code, which then stays loaded for
// the life of the process. A path that is not an existing folder gives no library.
const LibraryLoader& bundleLoader();
