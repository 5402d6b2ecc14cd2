# The bootstrap executable and the runnable application bundle it lives in:
#
#   Orvalinth.app/Contents/Info.plist
#   Orvalinth.app/Contents/MacOS/Orvalinth                    the bootstrap
#   Orvalinth.app/Contents/Orvalinth Updater.app/Contents/MacOS/nativeUpdater
#
# The updater's place is filled from the `nativeUpdater` target when the build has one, and is
# otherwise left empty (tests put a program of their own there, in a copy of the bundle).
# Included from the top-level file after every subsystem, so that target is known by then.
set(KELMOR_BUNDLE_NAME "Orvalinth")
set(KELMOR_BUNDLE_EXECUTABLE "Orvalinth")
set(KELMOR_BUNDLE_IDENTIFIER "net.orvalinth.launcher")
set(KELMOR_BUNDLE_DIR "${PROJECT_BINARY_DIR}/${KELMOR_BUNDLE_NAME}.app")
set(KELMOR_UPDATER_BUNDLE_DIR "${KELMOR_BUNDLE_DIR}/Contents/${KELMOR_BUNDLE_NAME} Updater.app")
set(KELMOR_UPDATER_IN_BUNDLE "${KELMOR_UPDATER_BUNDLE_DIR}/Contents/MacOS/nativeUpdater")

configure_file(${PROJECT_SOURCE_DIR}/application/Info.plist.in "${KELMOR_BUNDLE_DIR}/Contents/Info.plist" @ONLY)
file(MAKE_DIRECTORY "${KELMOR_UPDATER_BUNDLE_DIR}/Contents/MacOS")

# The entry point as objects of its own, so that a second bootstrap with other build constants
# (the tests' "newer release") links the same code.
add_library(bootstrap_main OBJECT ${PROJECT_SOURCE_DIR}/application/mainOSX.cpp)
target_link_libraries(bootstrap_main PUBLIC application plugin)

add_executable(bootstrap)
target_link_libraries(bootstrap PRIVATE bootstrap_main)
set_target_properties(bootstrap PROPERTIES
  OUTPUT_NAME "${KELMOR_BUNDLE_EXECUTABLE}"
  RUNTIME_OUTPUT_DIRECTORY "${KELMOR_BUNDLE_DIR}/Contents/MacOS")

if(TARGET nativeUpdater)
  add_custom_command(OUTPUT "${KELMOR_UPDATER_IN_BUNDLE}"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:nativeUpdater>" "${KELMOR_UPDATER_IN_BUNDLE}"
    DEPENDS nativeUpdater
    COMMENT "Placing the updater in the bundle"
    VERBATIM)
  add_custom_target(bundle_updater ALL DEPENDS "${KELMOR_UPDATER_IN_BUNDLE}")
endif()
