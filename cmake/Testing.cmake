# kelmor_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT seconds] [RESOURCE_LOCK name])
# One GoogleTest executable `test_<name>`; every test case becomes a CTest test labelled
# with <name> and the extra LABELS ("slow" for the long cases). RESOURCE_LOCK keeps its cases
# from running at the same time as any other test holding the same lock (a fixed port).
include(GoogleTest)
if(KELMOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

function(kelmor_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(exe test_${name})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${exe} PRIVATE
    KELMOR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KELMOR_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    KELMOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(_kelmor_lock "")
  if(ARG_RESOURCE_LOCK)
    set(_kelmor_lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${_kelmor_lock})
  # The labels are set apart: gtest_discover_tests flattens its property list, so a list of
  # labels there would shift every name after it by one (and "slow" would be lost). CTest
  # reads this file after the discovered tests, whose names are in ${exe}_TESTS.
  set(_kelmor_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
  file(WRITE ${_kelmor_labels_file}
    "foreach(_test IN LISTS ${exe}_TESTS)\n"
    "  set_tests_properties(\"\${_test}\" PROPERTIES LABELS \"${name};${ARG_LABELS}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_kelmor_labels_file})
endfunction()
