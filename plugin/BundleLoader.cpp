/*
 * Implements the library loader interface on top of platform bundles: open turns a path into a
 * Bundle, and the library it returns owns that Bundle and forwards symbol lookups to it.
 */
#include <string>

#include "plugin/LibraryLoader.h"
#include "platform/frameworks/Bundle.h"

namespace {

namespace frameworks = kelmor::platform::frameworks;

class BundleLibrary : public LoadedLibrary {
public:
    explicit BundleLibrary(std::unique_ptr<frameworks::Bundle> bundle) : bundle_(std::move(bundle)) {}

    void* findSymbol(const char* name) override {
        if (!name) return nullptr;
        // The lookup itself makes the code available; no separate load step exists.
        return bundle_->functionPointerForName(name);
    }

private:
    std::unique_ptr<frameworks::Bundle> bundle_;
};

class BundleLoader : public LibraryLoader {
public:
    std::unique_ptr<LoadedLibrary> open(const kelmor::filesystem::path& libraryPath) const override {
        std::unique_ptr<frameworks::Bundle> bundle = frameworks::Bundle::bundleWithPath(libraryPath.toUnixyPath());
        // Stopping here means a BundleLibrary is made only around a real bundle, so findSymbol
        // need not check for one.
        if (!bundle) return nullptr;
        return std::make_unique<BundleLibrary>(std::move(bundle));
    }
};

}  // namespace

const LibraryLoader& bundleLoader() {
    // Built on the first call and shared by later ones; it has no fields of its own.
    static const BundleLoader loader;
    return loader;
}
