#pragma once
// An in-process stand-in behind the loader seam: a library is a table of symbols, and every
// open, lookup and release is written to a shared journal so tests can check the order.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/LibraryLoader.h"

namespace plugin_test {

struct Journal {
    std::vector<std::string> events;
};

class FakeLibrary : public LoadedLibrary {
public:
    FakeLibrary(std::map<std::string, void*> symbols, std::shared_ptr<Journal> journal)
        : symbols_(std::move(symbols)), journal_(std::move(journal)) {}
    ~FakeLibrary() override { journal_->events.push_back("release"); }

    void* findSymbol(const char* name) override {
        journal_->events.push_back(std::string("find ") + name);
        auto found = symbols_.find(name);
        return found == symbols_.end() ? nullptr : found->second;
    }

private:
    std::map<std::string, void*> symbols_;
    std::shared_ptr<Journal> journal_;
};

// Opens only `present`; any other path gives no library.
class FakeLoader : public LibraryLoader {
public:
    FakeLoader(std::string present, std::map<std::string, void*> symbols)
        : present_(std::move(present)), symbols_(std::move(symbols)) {}

    std::unique_ptr<LoadedLibrary> open(const kelmor::filesystem::path& libraryPath) const override {
        journal->events.push_back("open " + libraryPath.toUnixyPath());
        if (libraryPath.toUnixyPath() != present_) return nullptr;
        return std::make_unique<FakeLibrary>(symbols_, journal);
    }

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

private:
    std::string present_;
    std::map<std::string, void*> symbols_;
};

template <typename Fn>
void* symbol(Fn* function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace plugin_test
