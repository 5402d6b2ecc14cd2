#pragma once
// The credits texts built into the program: JSON documents of the `Credits` form (see
// Credits.h), NUL-terminated, generated at build time from the installed packages.
//
// COMMON_LICENSES credits every third-party library the bootstrap links or compiles in;
// CURL_LICENSES credits what this libcurl reports it is built with (its TLS library, zlib,
// HTTP/2 library and so on), libcurl itself included, so some of its entries repeat ones of
// COMMON_LICENSES. Every entry carries all four keys: the library's name, the version the build
// used, its home page and the licence text of its Debian package.

extern const char COMMON_LICENSES[];
extern const char CURL_LICENSES[];
