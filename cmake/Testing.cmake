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
    PROPERTIES LABELS "${name};${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ${_kelmor_lock})
endfunction()
