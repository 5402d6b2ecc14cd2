# The build constants (BuildConfig.h). Each is a cache setting; the defaults suit a local
# build that talks to the loopback content backend which the run command starts. A release
# build sets at least KELMOR_BUILD_NUMBER and an https KELMOR_UPDATE_MANIFEST_URL.
string(SHA1 _kelmor_release_channel_id "launcher_mac-os_release")

set(KELMOR_BUILD_NUMBER "744" CACHE STRING "Build number of the bootstrap")
set(KELMOR_BUILD_TIME "" CACHE STRING
    "Build time as ISO 8601 UTC with a Z suffix; empty: SOURCE_DATE_EPOCH when set, else the configure time")
set(KELMOR_COMMIT_HASH "" CACHE STRING
    "Source revision (40 lower-case hex digits); empty: the checkout's revision at configure time")
set(KELMOR_UPDATE_MANIFEST_URL
    "http://127.0.0.1:18765/v1/products/launcher/${_kelmor_release_channel_id}/mac-os.json"
    CACHE STRING "Address of the product manifest on the content backend")
set(KELMOR_JAVA_MAIN_CLASS "net.orvalinth.launcher.Main" CACHE STRING "Main class of the Java launcher")
set(KELMOR_APP_DATA_NAME "orvalinth" CACHE STRING "Name of the per-user data folder")
set(KELMOR_SHORT_LINK_URL "" CACHE STRING "Short-link address; empty when there is none")
set(KELMOR_SECOND_LAUNCHER_TYPE "pellaric" CACHE STRING "The second launcher type")

# string(TIMESTAMP) already prefers SOURCE_DATE_EPOCH, which keeps reproducible builds stable.
if(KELMOR_BUILD_TIME STREQUAL "")
  string(TIMESTAMP _kelmor_build_time "%Y-%m-%dT%H:%M:%SZ" UTC)
else()
  set(_kelmor_build_time "${KELMOR_BUILD_TIME}")
endif()
string(REPEAT "0" 40 _kelmor_no_revision)
if(KELMOR_COMMIT_HASH STREQUAL "")
  find_package(Git QUIET)
  set(_kelmor_commit_hash "${_kelmor_no_revision}")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --verify HEAD
                    OUTPUT_VARIABLE _kelmor_git_head RESULT_VARIABLE _kelmor_git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_kelmor_git_result EQUAL 0)
      set(_kelmor_commit_hash "${_kelmor_git_head}")
    endif()
  endif()
else()
  set(_kelmor_commit_hash "${KELMOR_COMMIT_HASH}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/BuildConfigChecks.cmake)
kelmor_check_build_constants("${_kelmor_build_time}" "${_kelmor_commit_hash}" "${KELMOR_UPDATE_MANIFEST_URL}")

set(_kelmor_definitions "")
foreach(_kelmor_pair IN ITEMS
    "KELMOR_BUILD_NUMBER|${KELMOR_BUILD_NUMBER}"
    "KELMOR_BUILD_TIME|${_kelmor_build_time}"
    "KELMOR_COMMIT_HASH|${_kelmor_commit_hash}"
    "KELMOR_UPDATE_MANIFEST_URL|${KELMOR_UPDATE_MANIFEST_URL}"
    "KELMOR_JAVA_MAIN_CLASS|${KELMOR_JAVA_MAIN_CLASS}"
    "KELMOR_APP_DATA_NAME|${KELMOR_APP_DATA_NAME}"
    "KELMOR_SHORT_LINK_URL|${KELMOR_SHORT_LINK_URL}"
    "KELMOR_SECOND_LAUNCHER_TYPE|${KELMOR_SECOND_LAUNCHER_TYPE}")
  string(FIND "${_kelmor_pair}" "|" _kelmor_bar)
  string(SUBSTRING "${_kelmor_pair}" 0 ${_kelmor_bar} _kelmor_name)
  math(EXPR _kelmor_start "${_kelmor_bar} + 1")
  string(SUBSTRING "${_kelmor_pair}" ${_kelmor_start} -1 _kelmor_value)
  kelmor_check_build_text(${_kelmor_name} "${_kelmor_value}")
  list(APPEND _kelmor_definitions "${_kelmor_name}=\"${_kelmor_value}\"")
endforeach()
# Internal: the tests compare the constants with these definitions.
set(KELMOR_BUILD_CONFIG_DEFINITIONS "${_kelmor_definitions}" CACHE INTERNAL "")
message(STATUS "Build constants: build ${KELMOR_BUILD_NUMBER}, ${_kelmor_build_time}, ${_kelmor_commit_hash}, ${KELMOR_UPDATE_MANIFEST_URL}")
