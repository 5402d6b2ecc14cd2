# Every third-party dependency as one target, so subsystem folders only name what they use.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(CURL REQUIRED)                       # CURL::libcurl
find_package(ZLIB REQUIRED)                       # ZLIB::ZLIB
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)   # PkgConfig::JSONCPP
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)  # PkgConfig::SODIUM
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)  # PkgConfig::UTF8PROC

add_library(deps_jsoncpp INTERFACE)
target_link_libraries(deps_jsoncpp INTERFACE PkgConfig::JSONCPP)
add_library(deps::jsoncpp ALIAS deps_jsoncpp)

add_library(deps_sodium INTERFACE)
target_link_libraries(deps_sodium INTERFACE PkgConfig::SODIUM)
add_library(deps::sodium ALIAS deps_sodium)

# Unicode case folding and normalisation of names, as case-insensitive disks compare them.
add_library(deps_utf8proc INTERFACE)
target_link_libraries(deps_utf8proc INTERFACE PkgConfig::UTF8PROC)
add_library(deps::utf8proc ALIAS deps_utf8proc)

add_library(deps_curl INTERFACE)
target_link_libraries(deps_curl INTERFACE CURL::libcurl)
add_library(deps::curl ALIAS deps_curl)

# Header-only libraries.
find_path(DATE_INCLUDE_DIR date/date.h REQUIRED)
add_library(deps_date INTERFACE)
target_include_directories(deps_date SYSTEM INTERFACE ${DATE_INCLUDE_DIR})
add_library(deps::date ALIAS deps_date)

find_path(UTF8CPP_INCLUDE_DIR utf8.h PATH_SUFFIXES utf8cpp REQUIRED)
add_library(deps_utf8cpp INTERFACE)
target_include_directories(deps_utf8cpp SYSTEM INTERFACE ${UTF8CPP_INCLUDE_DIR})
add_library(deps::utf8cpp ALIAS deps_utf8cpp)

# The LZMA SDK ships its decoder as source; it is compiled as C inside this build.
find_path(LZMA_SDK_DIR LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED)
