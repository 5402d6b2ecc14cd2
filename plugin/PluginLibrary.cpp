/*
 * Opens a plug-in library through a loader and keeps it, with its path text, in one heap record;
 * whether that record exists is the whole loaded state, tested before a symbol lookup.
 */
#include "plugin/PluginLibrary.h"

// Members go in reverse order: the library is released before the address it was made from.
struct PluginLibrary::Record {
    std::string address;
    std::unique_ptr<LoadedLibrary> library;
};

PluginLibrary::PluginLibrary(const kelmor::filesystem::path& bundlePath) : PluginLibrary(bundlePath, bundleLoader()) {}

PluginLibrary::PluginLibrary(const kelmor::filesystem::path& bundlePath, const LibraryLoader& loader) {
    std::string address = bundlePath.toUnixyPath();
    std::unique_ptr<LoadedLibrary> library = loader.open(bundlePath);
    if (library) record_.reset(new Record{std::move(address), std::move(library)});
}

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept = default;

// Resetting first releases the old library before the new record arrives; without the self check,
// that reset would drop the very record about to be moved.
PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
    if (this != &other) {
        record_.reset();
        record_ = std::move(other.record_);
    }
    return *this;
}

PluginLibrary::~PluginLibrary() = default;

bool PluginLibrary::loaded() const { return record_ != nullptr; }

void* PluginLibrary::getSymbol(const char* name) {
    if (!record_ || !name) return nullptr;
    return record_->library->findSymbol(name);
}
