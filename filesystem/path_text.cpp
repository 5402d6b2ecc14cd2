// The three text forms of a path: parsing and printing.
#include "filesystem/path.h"

#include <iterator>
#include <string_view>

#include <utf8.h>

namespace kelmor::filesystem {

namespace {

// Appends the names of text[start..] to p: runs of separators count as one, "." is dropped.
void split_names(path& p, std::string_view text, std::size_t start, std::string_view separators) {
    std::size_t i = start;
    while (i < text.size()) {
        i = text.find_first_not_of(separators, i);
        if (i == std::string_view::npos) return;
        std::size_t end = text.find_first_of(separators, i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view name = text.substr(i, end - i);
        if (name != ".") p.components.emplace_back(name);
        i = end;
    }
}

// The names joined by `separator`, after `prefix`; sized once, since every status query of a
// walk prints a path.
std::string join_names(const std::vector<std::string>& names, char separator, std::string_view prefix = {}) {
    std::size_t size = prefix.size() + names.size();
    for (const auto& name : names) size += name.size();
    std::string out;
    out.reserve(size);
    out.append(prefix);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += separator;
        out += names[i];
    }
    return out;
}

constexpr std::string_view slash = "/";
constexpr std::string_view both_slashes = "/\\";

// Wide text is UTF-16 where wchar_t has 16 bits and UTF-32 where it has 32; either way it
// becomes UTF-8 before parsing. Invalid text throws the conversion library's exception.
std::string wide_to_utf8(const std::wstring& text) {
    std::string out;
    if constexpr (sizeof(wchar_t) == 2) {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    } else {
        std::u32string units(text.begin(), text.end());
        utf8::utf32to8(units.begin(), units.end(), std::back_inserter(out));
    }
    return out;
}

}  // namespace

path path::fromUnixyPath(const std::string& text) {
    path p;
    if (text.empty()) return p;
    std::size_t start = 0;
    if (text[0] == '/') {
        p.root.push_back('/');
        start = 1;
    }
    split_names(p, text, start, slash);
    return p;
}

path path::fromWindowsPath(const std::string& text) {
    path p;
    if (text.empty()) return p;
    std::size_t start = 0;
    if (text.size() >= 2) {
        if (text[1] == ':') {
            p.root = text.substr(0, 1);
            start = 2;
        } else if (text[0] == '\\' && text[1] == '\\') {
            p.root = "\\\\";
            start = 2;
        }
    }
    split_names(p, text, start, both_slashes);
    return p;
}

path path::fromAbstractPath(const std::string& text) {
    path p;
    if (text.empty()) return p;
    std::size_t start = 0;
    if (text[0] == '/') {
        if (text.size() == 1 || text[1] == '/') {
            p.root.push_back('/');
            start = 1;
        } else {
            const std::size_t end = text.find('/', 1);
            start = end == std::string::npos ? text.size() : end;
            p.root = text.substr(1, start - 1);
        }
    }
    split_names(p, text, start, slash);
    return p;
}

path path::fromUnixyPath(const std::wstring& text) { return fromUnixyPath(wide_to_utf8(text)); }
path path::fromWindowsPath(const std::wstring& text) { return fromWindowsPath(wide_to_utf8(text)); }
path path::fromAbstractPath(const std::wstring& text) { return fromAbstractPath(wide_to_utf8(text)); }

// The printers append piece by piece: "literal" + std::string temporaries trip a false
// -Wrestrict warning of g++ 12.
std::string path::toUnixyPath() const {
    if (!rooted() && components.empty()) return ".";
    return join_names(components, '/', rooted() ? "/" : "");
}

std::string path::toWindowsPath() const {
    if (root.empty()) return components.empty() ? "." : join_names(components, '\\');
    std::string out = root;
    if (root != "\\\\") {
        out += ':';
        if (!components.empty()) out += '\\';
    }
    out += join_names(components, '\\');
    return out;
}

std::string path::toAbstractPath() const {
    if (!rooted()) return join_names(components, '/');
    std::string out = "/";
    out += root;
    if (!components.empty()) out += '/';
    out += join_names(components, '/');
    return out;
}

}  // namespace kelmor::filesystem
