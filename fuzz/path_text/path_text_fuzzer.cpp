// Path texts from manifests, settings and the disk, through the three parsers: any text gives a
// path whose names are never empty, "." or a separator, and a parsed path prints to texts that
// parse back to it (Unixy text for a Unixy parse, abstract text for every parse).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <utf8.h>

#include "filesystem/path.h"
#include "fuzz/FuzzCheck.h"

namespace {

using kelmor::filesystem::path;

void checkNames(const path& p, std::string_view separators) {
    for (const std::string& name : p.components) {
        KELMOR_FUZZ_CHECK(!name.empty() && name != ".");
        KELMOR_FUZZ_CHECK(name.find_first_of(separators) == std::string::npos);
    }
}

void exercise(const path& p) {
    KELMOR_FUZZ_CHECK(path::fromAbstractPath(p.toAbstractPath()) == p);
    static_cast<void>(p.toWindowsPath());
    static_cast<void>(p.lexically_normal());
    static_cast<void>(p.parent_path());
    static_cast<void>(p.stem());
    static_cast<void>(p.extension());
}

// The same bytes as wide characters, for the wide parsers; invalid code points must be refused
// with the conversion library's exception and nothing else.
void parseWide(const std::uint8_t* data, std::size_t size) {
    std::wstring wide(size / sizeof(wchar_t), L'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * sizeof(wchar_t));
    try {
        checkNames(path::fromUnixyPath(wide), "/");
        checkNames(path::fromWindowsPath(wide), "/\\");
        checkNames(path::fromAbstractPath(wide), "/");
    } catch (const utf8::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const path unixy = path::fromUnixyPath(text);
    checkNames(unixy, "/");
    KELMOR_FUZZ_CHECK(unixy.root.empty() || unixy.root == "/");
    KELMOR_FUZZ_CHECK(path::fromUnixyPath(unixy.toUnixyPath()) == unixy);
    exercise(unixy);

    const path windows = path::fromWindowsPath(text);
    checkNames(windows, "/\\");
    KELMOR_FUZZ_CHECK(windows.root.size() <= 2);
    exercise(windows);

    const path abstract = path::fromAbstractPath(text);
    checkNames(abstract, "/");
    KELMOR_FUZZ_CHECK(abstract.root.find('/') == std::string::npos || abstract.root == "/");
    exercise(abstract);

    parseWide(data, size);
    return 0;
}
