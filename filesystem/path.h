#pragma once
// A file or folder location held as a root plus a list of names, independent of any host's
// syntax. It becomes text only at the operating-system boundary, in messages and in files.
//
// Three text forms, each with a parser and a printer:
//  - Unixy: "/"-separated; the form handed to the POSIX filesystem and shown in messages.
//  - Windows: drive letters, network shares ("\\"), either slash as separator.
//  - abstract: lossless for any root ("/" + root + "/" + names); used inside stored files.
// The parsers accept any text. They drop "." and empty names and keep ".." as a plain name.
// The wide parsers throw the UTF conversion library's exception on invalid text (nothing else
// here throws).
#include <compare>
#include <iosfwd>
#include <string>
#include <vector>

namespace kelmor::filesystem {

class path {
public:
    // Names from the outermost to the innermost; never empty, never ".", never a separator.
    std::vector<std::string> components;
    // Empty: relative. "/": POSIX root. One character: Windows drive. "\\\\": network share.
    // After an abstract parse: any text.
    std::string root;

    path() = default;
    path(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last,
         std::string root);

    static path fromUnixyPath(const std::string& text);
    static path fromWindowsPath(const std::string& text);
    static path fromAbstractPath(const std::string& text);
    static path fromUnixyPath(const std::wstring& text);
    static path fromWindowsPath(const std::wstring& text);
    static path fromAbstractPath(const std::wstring& text);

    std::string toUnixyPath() const;
    std::string toWindowsPath() const;
    std::string toAbstractPath() const;

    // A rooted right side replaces the left one; otherwise its names are appended.
    path operator/(const path& other) const;
    // The text is read as Unixy text.
    path operator/(const std::string& text) const;
    // The text is read as abstract text.
    path& operator/=(const std::string& text);

    // Same root without the last name; a path without names has the empty path as parent.
    path parent_path() const;
    // Drops the first n names and the root (n = 0 changes nothing).
    void erase_first_n(unsigned long n);

    // The leaf name (last name, or the root when there are none) split at its last dot; a
    // leading dot belongs to the stem.
    std::string stem() const noexcept;
    std::string extension() const noexcept;

    // Folds "." and "name/.."; a rooted path loses the ".." names left at its start.
    path lexically_normal() const;

    // -1, 0 or 1: roots first, then names from the first, each as unsigned byte strings.
    int compare(const path& other) const;

    bool rooted() const { return !root.empty(); }
    bool empty() const { return root.empty() && components.empty(); }

    friend bool operator==(const path& a, const path& b) { return a.compare(b) == 0; }
    friend std::strong_ordering operator<=>(const path& a, const path& b) { return a.compare(b) <=> 0; }
};

// Unixy text, between single quotes when it holds a space.
std::ostream& operator<<(std::ostream& out, const path& p);

// Order of the path-keyed maps of release models: fewer names first, then names compared from
// the innermost outwards, then the roots. Allocates nothing.
struct fast_path_compare {
    bool operator()(const path& a, const path& b) const noexcept;
};

// Fewer names first, then `compare`: parents before their content (the order of creation).
struct shortest_path_first {
    bool operator()(const path& a, const path& b) const;
};

// More names first, then `compare`: content before its parents (the order of removal).
struct longest_path_first {
    bool operator()(const path& a, const path& b) const;
};

}  // namespace kelmor::filesystem
