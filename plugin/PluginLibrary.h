#pragma once
// A move-only handle of one loaded plug-in library (on macOS a bundle folder).
//
// It holds a uniquely owned record of the opened library and the address (path text) it was
// made from; no record means not loaded. Moving transfers the record and leaves the source not
// loaded; assigning over a loaded handle releases what it held. Destruction releases the
// library, then the address. The library's code itself is never unloaded while the process
// runs (the loader keeps it), so function addresses stay valid; callers still stop calling
// them once the handle is gone.
#include <memory>
#include <string>

#include "filesystem/path.h"
#include "plugin/LibraryLoader.h"

class PluginLibrary {
public:
    // Opens through the platform's loader (bundleLoader()).
    explicit PluginLibrary(const kelmor::filesystem::path& bundlePath);
    // Opens through `loader`, which must outlive the constructor call only.
    PluginLibrary(const kelmor::filesystem::path& bundlePath, const LibraryLoader& loader);
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    bool loaded() const;
    // Null when not loaded, when `name` is null or when the library has no such symbol.
    void* getSymbol(const char* name);

private:
    struct Record;
    std::unique_ptr<Record> record_;
};
