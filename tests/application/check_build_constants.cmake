# Runs the configure-time checks of the build constants on given values:
#   cmake -DTIME=... -DHASH=... -DURL=... [-DTEXT=...] -P check_build_constants.cmake
# Ends with "accepted" when every check passes.
include(${CMAKE_CURRENT_LIST_DIR}/../../application/BuildConfigChecks.cmake)
kelmor_check_build_constants("${TIME}" "${HASH}" "${URL}")
kelmor_check_build_text(TEXT "${TEXT}")
message(STATUS "accepted")
