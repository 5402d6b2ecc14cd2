# Warnings apply to the project's own C++ code; vendored C sources (the LZMA SDK) are left alone.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
if(KELMOR_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

if(KELMOR_SANITIZE)
  set(_kelmor_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_kelmor_san})
  add_link_options(${_kelmor_san})
endif()

# Races: ThreadSanitizer cannot share a build with AddressSanitizer, so it has a build of its own.
if(KELMOR_SANITIZE_THREADS)
  if(KELMOR_SANITIZE OR KELMOR_BUILD_FUZZERS)
    message(FATAL_ERROR "KELMOR_SANITIZE_THREADS needs a build without KELMOR_SANITIZE and KELMOR_BUILD_FUZZERS")
  endif()
  set(_kelmor_tsan -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${_kelmor_tsan})
  add_link_options(${_kelmor_tsan})
endif()

# Fuzzing: every library gets libFuzzer's coverage hooks and the address and undefined-behaviour
# checks; only the fuzz targets link the fuzzer's own main (fuzz/CMakeLists.txt).
if(KELMOR_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KELMOR_BUILD_FUZZERS needs clang: configure with CC=clang-16 CXX=clang++-16")
  endif()
  if(KELMOR_SANITIZE)
    message(FATAL_ERROR "KELMOR_BUILD_FUZZERS brings its own sanitizers; leave KELMOR_SANITIZE off")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
