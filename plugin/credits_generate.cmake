# cmake -DMANIFEST=<credits_manifest.cmake> -DOUTPUT=<BuiltInCredits.cpp> -P credits_generate.cmake
#
# Writes COMMON_LICENSES and CURL_LICENSES as C string literals holding JSON documents of the
# credits form. Licence texts are read from the copyright files the manifest names, so they are
# exactly what the installed packages ship; versions are C expressions (a library's version
# macro or a quoted text) that the compiler splices into the literal.
include("${MANIFEST}")

set(_quote "\"")
set(_backslash "\\")

# `text` as the inside of a JSON string, then as the inside of a C string literal, one source
# line per line of the text.
function(credits_literal out text)
  string(REPLACE "${_backslash}" "${_backslash}${_backslash}" text "${text}")
  string(REPLACE "${_quote}" "${_backslash}${_quote}" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  # The remaining control characters have no short form in JSON.
  foreach(code RANGE 1 31)
    if(code EQUAL 9 OR code EQUAL 10 OR code EQUAL 13)
      continue()
    endif()
    string(ASCII ${code} character)
    string(HEX "${character}" hex)
    string(REPLACE "${character}" "\\u00${hex}" text "${text}")
  endforeach()
  # Now JSON; escape once more for C, then break the literal after each line end.
  string(REPLACE "${_backslash}" "${_backslash}${_backslash}" text "${text}")
  string(REPLACE "${_quote}" "${_backslash}${_quote}" text "${text}")
  string(REPLACE "\n" "\\\\n\"\n    \"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(credits_document out list_name)
  set(body "")
  set(separator "")
  foreach(index IN LISTS KELMOR_CREDITS_${list_name})
    file(READ "${KELMOR_CREDIT_${index}_LICENSE_FILE}" license)
    credits_literal(license "${license}")
    credits_literal(name "${KELMOR_CREDIT_${index}_NAME}")
    credits_literal(url "${KELMOR_CREDIT_${index}_URL}")
    string(APPEND body "${separator}"
      "    \"{\\\"name\\\": \\\"${name}\\\", \\\"version\\\": \\\"\" "
      "${KELMOR_CREDIT_${index}_VERSION}"
      " \"\\\", \\\"url\\\": \\\"${url}\\\",\\n\"\n"
      "    \"\\\"license\\\": \\\"${license}\\\"}\"")
    set(separator "\n    \",\\n\"\n")
  endforeach()
  set(${out} "\"{\\\"libraries\\\": [\\n\"\n${body}\n    \"]}\\n\"" PARENT_SCOPE)
endfunction()

credits_document(common COMMON)
credits_document(curl CURL)

set(includes "")
foreach(header IN LISTS KELMOR_CREDITS_INCLUDES)
  string(APPEND includes "#include ${header}\n")
endforeach()

set(content "// Generated at build time by plugin/credits_generate.cmake: do not edit.
#include \"plugin/BuiltInCredits.h\"

${includes}
#define KELMOR_CREDITS_STR_(x) #x
#define KELMOR_CREDITS_STR(x) KELMOR_CREDITS_STR_(x)

extern const char COMMON_LICENSES[] =
    ${common};

extern const char CURL_LICENSES[] =
    ${curl};
")

file(WRITE "${OUTPUT}" "${content}")
