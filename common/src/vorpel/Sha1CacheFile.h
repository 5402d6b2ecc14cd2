#pragma once
// The text form of the SHA-1 cache file: one line per file, no header,
//     <abstract path text> /#// <sha1> <microseconds since the epoch>\n
// A line is read back only when the path text is followed by the separator and the rest is
// exactly a whitespace-free SHA-1 text, whitespace, and a signed integer that ends the line.
#include <optional>
#include <string>
#include <string_view>

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace sha1_cache {

struct line {
    kelmor::filesystem::path file;
    std::string sha1;
    kelmor::filesystem::file_time modified;
};

// Blank, slash, number sign, two slashes, blank.
extern const std::string_view SEPARATOR;

// Whether one line can hold the file: its path text holds no line break, which would end the
// line early and so make the whole file malformed for every later load.
bool fitsOnALine(const kelmor::filesystem::path& file);

// One line, with its "\n"; only for a file that fits on a line.
std::string formatLine(const kelmor::filesystem::path& file, const std::string& sha1,
                       kelmor::filesystem::file_time modified);

// One line without its "\n"; empty when malformed.
std::optional<line> parseLine(std::string_view text);

}  // namespace sha1_cache
