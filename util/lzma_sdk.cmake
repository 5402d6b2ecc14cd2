# The LZMA SDK's decoder, compiled as C from the SDK's source folder. Its headers define
# names such as True, False and Byte, so they stay private to util (LZMADecoder.cpp alone
# includes them) and never reach util's users.
add_library(lzma_sdk STATIC ${LZMA_SDK_DIR}/LzmaDec.c)
target_include_directories(lzma_sdk SYSTEM PUBLIC ${LZMA_SDK_DIR})
target_link_libraries(util PRIVATE lzma_sdk)
