# The credits of the third-party libraries the bootstrap is built from.
#
# At configure time each credited library is traced to the Debian package that installed the
# file the build really uses (a shared library, a header or a compiled-in source), and that
# package gives the home page and the copyright file. The version comes from the library's own
# version macro, seen by the compiler, where it has one, else from the package. The libraries
# that libcurl brings along are the ones this libcurl reports through curl_version_info, found
# by running a probe against it. At build time credits_generate.cmake turns the copyright files
# into the built-in credits texts, so the texts always match the installed packages and the
# repository holds no copy of them.
#
# A library whose file no package owns stops the configuration: shipping without its licence is
# not an option. For a system libhydrogen installed by hand, KELMOR_HYDROGEN_LICENSE_FILE names
# its licence file.

set(_credits_manifest "${CMAKE_CURRENT_BINARY_DIR}/credits_manifest.cmake")
set(_credits_manifest_text "")
set(_credits_count 0)
set(_credits_license_files "")
set(_credits_sources_rows "")

# The package that owns `file` (the real file behind links). On a merged /usr, dpkg knows the
# file under /lib while the real path says /usr/lib, so the name alone is tried second.
function(kelmor_owning_package out file)
  file(REAL_PATH "${file}" real)
  get_filename_component(base "${real}" NAME)
  set(package "")
  foreach(query IN ITEMS "${real}" "*/${base}")
    execute_process(COMMAND dpkg-query -S "${query}"
      OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      string(REGEX MATCH "(^|\n)([^:,\n ]+)[:,][^\n]*" line "${found}")
      string(REGEX REPLACE "^\n?([^:,\n ]+).*" "\\1" package "${line}")
      break()
    endif()
  endforeach()
  set(${out} "${package}" PARENT_SCOPE)
endfunction()

function(kelmor_package_field out package field)
  execute_process(COMMAND dpkg-query -W "-f=\${${field}}" "${package}"
    OUTPUT_VARIABLE value RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(value "")
  endif()
  string(STRIP "${value}" value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The upstream version inside a Debian version: no epoch, no Debian revision, no repack mark.
function(kelmor_upstream_version out debian_version)
  string(REGEX REPLACE "^[0-9]+:" "" version "${debian_version}")
  string(REGEX REPLACE "-[^-]*$" "" version "${version}")
  string(REGEX REPLACE "[.+~](dfsg|ds)[0-9.]*$" "" version "${version}")
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# kelmor_add_credit(LIST COMMON|CURL NAME <name> WITNESS <file>
#                   [VERSION <text> | VERSION_MACRO <C expression> INCLUDE <header>]
#                   [LICENSE_FILE <file> URL <address> HINT <text>])
# LICENSE_FILE and URL stand in for the package when no package owns the witness; HINT is added
# to the message when neither is there.
function(kelmor_add_credit)
  cmake_parse_arguments(C "" "LIST;NAME;WITNESS;VERSION;VERSION_MACRO;INCLUDE;LICENSE_FILE;URL;HINT" "" ${ARGN})
  kelmor_owning_package(package "${C_WITNESS}")
  if(package)
    set(copyright "/usr/share/doc/${package}/copyright")
    kelmor_package_field(url "${package}" Homepage)
    kelmor_package_field(debian_version "${package}" Version)
    kelmor_upstream_version(package_version "${debian_version}")
  elseif(C_LICENSE_FILE)
    set(copyright "${C_LICENSE_FILE}")
    set(url "${C_URL}")
    set(package_version "")
  else()
    message(FATAL_ERROR "Credits: no Debian package owns ${C_WITNESS}, so ${C_NAME} has no licence text${C_HINT}")
  endif()
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "Credits: ${C_NAME} (package ${package}) has no copyright file ${copyright}")
  endif()
  if(NOT url)
    message(FATAL_ERROR "Credits: the package ${package} of ${C_NAME} names no home page")
  endif()

  if(C_VERSION_MACRO)
    set(version_expression "${C_VERSION_MACRO}")
  else()
    if(NOT C_VERSION)
      set(C_VERSION "${package_version}")
    endif()
    if(NOT C_VERSION MATCHES "^[^\"\\\\]+$")
      message(FATAL_ERROR "Credits: ${C_NAME} has no usable version (\"${C_VERSION}\")")
    endif()
    set(version_expression "\"${C_VERSION}\"")
  endif()

  math(EXPR index "${_credits_count}")
  string(APPEND _credits_manifest_text
    "list(APPEND KELMOR_CREDITS_${C_LIST} ${index})\n"
    "set(KELMOR_CREDIT_${index}_NAME [==[${C_NAME}]==])\n"
    "set(KELMOR_CREDIT_${index}_VERSION [==[${version_expression}]==])\n"
    "set(KELMOR_CREDIT_${index}_URL [==[${url}]==])\n"
    "set(KELMOR_CREDIT_${index}_LICENSE_FILE [==[${copyright}]==])\n")
  if(C_INCLUDE)
    string(APPEND _credits_manifest_text "list(APPEND KELMOR_CREDITS_INCLUDES [==[${C_INCLUDE}]==])\n")
  endif()
  string(APPEND _credits_sources_rows
    "    {\"${C_LIST}\", \"${C_NAME}\", \"${package}\", \"${copyright}\"},\n")
  math(EXPR next "${_credits_count} + 1")
  set(_credits_count ${next} PARENT_SCOPE)
  set(_credits_manifest_text "${_credits_manifest_text}" PARENT_SCOPE)
  set(_credits_sources_rows "${_credits_sources_rows}" PARENT_SCOPE)
  set(_credits_license_files ${_credits_license_files} "${copyright}" PARENT_SCOPE)
endfunction()

# --- What the bootstrap links or compiles in -------------------------------------------------

# The first of pkg-config's library files whose name holds `name` (the others are its own
# dependencies, credited on their own where the bootstrap uses them).
function(kelmor_first_matching out name)
  set(files ${ARGN})
  list(FILTER files INCLUDE REGEX "${name}[^/]*$")
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "Credits: pkg-config names no library file for ${name}")
  endif()
  list(GET files 0 first)
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

# The log sealing: our own libhydrogen subset over libsodium, or a system libhydrogen.
get_target_property(_credits_crypto_type crypto TYPE)
if(_credits_crypto_type STREQUAL "INTERFACE_LIBRARY")
  set(KELMOR_HYDROGEN_LICENSE_FILE "" CACHE FILEPATH
      "Licence file of a system libhydrogen that no Debian package installed (for the credits)")
  kelmor_add_credit(LIST COMMON NAME "libhydrogen" WITNESS "${HYDROGEN_LIBRARY}" INCLUDE "<hydrogen.h>"
    VERSION_MACRO "KELMOR_CREDITS_STR(hydro_VERSION_MAJOR) \".\" KELMOR_CREDITS_STR(hydro_VERSION_MINOR)"
    LICENSE_FILE "${KELMOR_HYDROGEN_LICENSE_FILE}" URL "https://github.com/jedisct1/libhydrogen"
    HINT " (name its licence file in KELMOR_HYDROGEN_LICENSE_FILE)")
else()
  kelmor_first_matching(_credits_sodium sodium ${SODIUM_LINK_LIBRARIES})
  kelmor_add_credit(LIST COMMON NAME "libsodium" WITNESS "${_credits_sodium}"
    VERSION_MACRO "SODIUM_VERSION_STRING" INCLUDE "<sodium/version.h>")
endif()

kelmor_add_credit(LIST COMMON NAME "Date" WITNESS "${DATE_INCLUDE_DIR}/date/date.h")
kelmor_add_credit(LIST COMMON NAME "UTF8-CPP" WITNESS "${UTF8CPP_INCLUDE_DIR}/utf8.h")

# The library file behind an imported target, whichever form its find module left.
function(kelmor_library_file out target)
  foreach(candidate IN ITEMS IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NOCONFIG)
    get_target_property(location ${target} ${candidate})
    if(location)
      set(${out} "${location}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  foreach(variable IN LISTS ARGN)
    if(${variable} AND EXISTS "${${variable}}")
      set(${out} "${${variable}}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "Credits: no library file found for ${target}")
endfunction()

kelmor_library_file(_credits_zlib ZLIB::ZLIB ZLIB_LIBRARY_RELEASE ZLIB_LIBRARY)
kelmor_add_credit(LIST COMMON NAME "zlib" WITNESS "${_credits_zlib}"
  VERSION_MACRO "ZLIB_VERSION" INCLUDE "<zlib.h>")

kelmor_library_file(_credits_curl CURL::libcurl CURL_LIBRARY_RELEASE CURL_LIBRARY)
kelmor_add_credit(LIST COMMON NAME "libcurl" WITNESS "${_credits_curl}"
  VERSION_MACRO "LIBCURL_VERSION" INCLUDE "<curl/curlver.h>")

kelmor_first_matching(_credits_jsoncpp jsoncpp ${JSONCPP_LINK_LIBRARIES})
kelmor_add_credit(LIST COMMON NAME "jsoncpp" WITNESS "${_credits_jsoncpp}"
  VERSION_MACRO "JSONCPP_VERSION_STRING" INCLUDE "<json/version.h>")

if(EXISTS "${LZMA_SDK_DIR}/7zVersion.h")
  kelmor_add_credit(LIST COMMON NAME "lzma SDK" WITNESS "${LZMA_SDK_DIR}/LzmaDec.c"
    VERSION_MACRO "MY_VERSION" INCLUDE "\"7zVersion.h\"")
else()
  kelmor_add_credit(LIST COMMON NAME "lzma SDK" WITNESS "${LZMA_SDK_DIR}/LzmaDec.c")
endif()

kelmor_first_matching(_credits_utf8proc utf8proc ${UTF8PROC_LINK_LIBRARIES})
kelmor_add_credit(LIST COMMON NAME "utf8proc" WITNESS "${_credits_utf8proc}" INCLUDE "<utf8proc.h>"
  VERSION_MACRO "KELMOR_CREDITS_STR(UTF8PROC_VERSION_MAJOR) \".\" KELMOR_CREDITS_STR(UTF8PROC_VERSION_MINOR) \".\" KELMOR_CREDITS_STR(UTF8PROC_VERSION_PATCH)")

# --- What this libcurl reports it is built with ----------------------------------------------

try_run(_credits_probe_ran _credits_probe_built
  "${CMAKE_CURRENT_BINARY_DIR}/credits_curl_probe" "${CMAKE_CURRENT_LIST_DIR}/credits_curl_probe.c"
  LINK_LIBRARIES CURL::libcurl ${CMAKE_DL_LIBS}
  COMPILE_OUTPUT_VARIABLE _credits_probe_log
  RUN_OUTPUT_VARIABLE _credits_probe_output)
if(NOT _credits_probe_built OR NOT _credits_probe_ran EQUAL 0)
  message(FATAL_ERROR "Credits: the libcurl probe did not run:\n${_credits_probe_log}")
endif()
string(REGEX MATCHALL "object [^\n]+" _credits_objects "${_credits_probe_output}")
list(TRANSFORM _credits_objects REPLACE "^object " "")

# The loaded shared object whose file name starts with `stem` ("libssl.so").
function(kelmor_loaded_object out stem)
  set(found "")
  foreach(object IN LISTS _credits_objects)
    get_filename_component(base "${object}" NAME)
    string(FIND "${base}" "${stem}" at)
    if(at EQUAL 0)
      set(found "${object}")
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The file-name stem of a component's library, where it does not follow "lib<name>.so".
set(_credits_stem_OpenSSL "libssl.so")
set(_credits_stem_LibreSSL "libssl.so")
set(_credits_stem_BoringSSL "libssl.so")
set(_credits_stem_zlib "libz.so")
set(_credits_stem_c-ares "libcares.so")
set(_credits_stem_brotli "libbrotlidec.so")

# One reported component: "Name/version" texts carry their own name; bare versions take the
# field's. Several libraries in one field ("ngtcp2/0.10 nghttp3/0.8") are credited one by one.
set(_credits_field_names_libz "zlib")
set(_credits_field_names_ares "c-ares")
set(_credits_field_names_libidn "libidn2")
set(_credits_field_names_brotli "brotli")
set(_credits_field_names_nghttp2 "nghttp2")
set(_credits_field_names_zstd "zstd")
set(_credits_field_names_libcurl "libcurl")
string(REGEX MATCHALL "[^\n]+" _credits_lines "${_credits_probe_output}")
foreach(line IN LISTS _credits_lines)
  string(REGEX REPLACE "^([^ ]+) (.*)$" "\\1" field "${line}")
  string(REGEX REPLACE "^([^ ]+) (.*)$" "\\2" text "${line}")
  if(field STREQUAL "object")
    continue()
  endif()
  string(REGEX REPLACE "[()]" " " text "${text}")
  string(REGEX MATCHALL "[^ ]+" parts "${text}")
  foreach(part IN LISTS parts)
    if(part MATCHES "^([^/]+)/(.+)$")
      set(name "${CMAKE_MATCH_1}")
      set(version "${CMAKE_MATCH_2}")
    elseif(DEFINED _credits_field_names_${field})
      set(name "${_credits_field_names_${field}}")
      set(version "${part}")
    else()
      message(FATAL_ERROR "Credits: libcurl reports \"${line}\", which names no library")
    endif()
    if(DEFINED _credits_stem_${name})
      set(stem "${_credits_stem_${name}}")
    else()
      string(TOLOWER "${name}" stem)
      string(REGEX REPLACE "^lib" "" stem "${stem}")
      set(stem "lib${stem}.so")
    endif()
    if(name STREQUAL "libcurl")
      set(object "${_credits_curl}")
    else()
      kelmor_loaded_object(object "${stem}")
    endif()
    if(NOT object)
      message(FATAL_ERROR "Credits: libcurl reports ${name} ${version}, but no ${stem}* is loaded with it")
    endif()
    kelmor_add_credit(LIST CURL NAME "${name}" VERSION "${version}" WITNESS "${object}")
  endforeach()
endforeach()

# --- Outputs ---------------------------------------------------------------------------------

file(CONFIGURE OUTPUT "${_credits_manifest}" CONTENT "${_credits_manifest_text}" @ONLY)

# Where each credited entry came from, for the tests that compare the texts with the packages.
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/credits_test/CreditSources.h" CONTENT
"#pragma once
// Generated at configure time: each built-in credits entry, its list, and the Debian package
// and copyright file its texts were taken from.
struct CreditSource {
    const char* list;
    const char* name;
    const char* package;
    const char* licenseFile;
};

inline constexpr CreditSource creditSources[] = {
${_credits_sources_rows}};
" @ONLY)

# A package upgrade replaces its copyright file: configure again, so versions taken from the
# package follow it too.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_credits_license_files})

set(_credits_output "${CMAKE_CURRENT_BINARY_DIR}/BuiltInCredits.cpp")
add_custom_command(OUTPUT "${_credits_output}"
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${_credits_manifest} -DOUTPUT=${_credits_output}
          -P "${CMAKE_CURRENT_LIST_DIR}/credits_generate.cmake"
  DEPENDS "${_credits_manifest}" "${CMAKE_CURRENT_LIST_DIR}/credits_generate.cmake" ${_credits_license_files}
  COMMENT "Building the credits texts from the installed packages' copyright files"
  VERBATIM)

add_library(plugin_credit_sources INTERFACE)
target_include_directories(plugin_credit_sources INTERFACE "${CMAKE_CURRENT_BINARY_DIR}/credits_test")
