# wren_discover_suites(<target> [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
# Registers one CTest test per GoogleTest suite of <target>, found when ctest starts (as
# gtest_discover_tests' PRE_TEST mode does), so a build that changes the tests needs no reconfigure.
# The listing is redone when the executable, the discovery script or this include file is newer.
set(WREN_SUITE_DISCOVERY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WrenSuiteDiscovery.cmake)

function(wren_discover_suites target)
  cmake_parse_arguments(ARG "" "DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 5)
  endif()
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(executable "$<TARGET_FILE:${target}>")
  set(tests "${base}_tests.cmake")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"if(EXISTS [==[${executable}]==])
  if(NOT EXISTS [==[${tests}]==] OR
     NOT [==[${tests}]==] IS_NEWER_THAN [==[${executable}]==] OR
     NOT [==[${tests}]==] IS_NEWER_THAN [==[${WREN_SUITE_DISCOVERY_SCRIPT}]==] OR
     NOT [==[${tests}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(WREN_SUITES_EXECUTABLE [==[${executable}]==])
    set(WREN_SUITES_EMULATOR [==[${emulator}]==])
    set(WREN_SUITES_PROPERTIES [==[${ARG_PROPERTIES}]==])
    set(WREN_SUITES_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})
    set(WREN_SUITES_OUTPUT [==[${tests}]==])
    include([==[${WREN_SUITE_DISCOVERY_SCRIPT}]==])
  endif()
  include([==[${tests}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
