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
