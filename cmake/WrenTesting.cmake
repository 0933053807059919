# GoogleTest executables: one per directory and label, holding every test file of that label, so
# the static libraries are linked once per label rather than once per file. The label comes from
# the file name: *_gui_test.cpp (run under scripts/gui-test), *_keyring_test.cpp, *_net_test.cpp,
# *_js_test.cpp, else "unit". CTest runs each unit and window test suite in one process (named
# after the suite), and each test of the other labels in its own (Suite.Test).
#
#   wren_add_tests(SOURCES <files...> LIBRARIES <libs...> [NAME <prefix>] [EMULATOR <runner>]
#                  [PRECOMPILE TOOLKIT] [NO_UNITY])
#
# NO_UNITY: each test file compiles on its own (files that define the same helper names).
# EMULATOR replaces the label's runner (scripts/keyring-gui-test for a keyring test on a display).
# PRECOMPILE TOOLKIT: the executables share the widgets' and GoogleTest's precompiled headers.
# makes <prefix>_<label>_tests targets; the prefix defaults to the directory's name. Settings that
# only one file needs go on that file (set_property(SOURCE ...)), or on its executable through
# wren_test_target(<var> <file> [NAME <prefix>]).
find_package(GTest REQUIRED)
include(WrenSuites)

# Everything the "unit" label runs, so a build that only runs those (the sanitizer pass) can stop there.
add_custom_target(unit_tests)

function(wren_test_label out source)
  get_filename_component(name ${source} NAME_WE)
  set(label unit)
  foreach(kind gui keyring net js)
    if(name MATCHES "_${kind}_test$")
      set(label ${kind})
    endif()
  endforeach()
  set(${out} ${label} PARENT_SCOPE)
endfunction()

function(wren_test_target out source)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  if(NOT ARG_NAME)
    get_filename_component(ARG_NAME ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  wren_test_label(label ${source})
  set(${out} ${ARG_NAME}_${label}_tests PARENT_SCOPE)
endfunction()

function(wren_add_tests)
  cmake_parse_arguments(ARG "NO_UNITY" "NAME;EMULATOR" "SOURCES;LIBRARIES;PRECOMPILE" ${ARGN})
  if(NOT ARG_NAME)
    get_filename_component(ARG_NAME ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  set(labels)
  foreach(source ${ARG_SOURCES})
    wren_test_label(label ${source})
    list(APPEND labels ${label})
    list(APPEND sources_${label} ${source})
  endforeach()
  list(REMOVE_DUPLICATES labels)
  # The unit tests first: a shared precompiled header is then theirs, and a build that stops at
  # the unit tests (the sanitizer pass) does not build the window tests for it.
  if("unit" IN_LIST labels)
    list(REMOVE_ITEM labels unit)
    list(PREPEND labels unit)
  endif()
  foreach(label ${labels})
    set(name ${ARG_NAME}_${label}_tests)
    if(TARGET ${name})
      message(FATAL_ERROR "wren_add_tests: ${name} exists; give this call its own NAME")
    endif()
    add_executable(${name} ${sources_${label}})
    if(ARG_NO_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    endif()
    wren_warnings(${name})
    # A test's own code gains nothing from being optimised, and GCC 12's flow analysis takes the
    # case tables of tests for uninitialised or overrun strings (at -O1 as at -O3): the tests build
    # unoptimised there, in half the time -O2 takes, and the libraries they test keep -O3.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O0>)
    list(LENGTH sources_${label} source_count)
    wren_precompile_tests(${name} ${source_count} ${ARG_PRECOMPILE})
    if(label STREQUAL "unit")
      add_dependencies(unit_tests ${name})
    endif()
    if(label STREQUAL "gui")
      # Listing and running go through the private X server of scripts/gui-test.
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/gui-test)
    endif()
    if(label STREQUAL "keyring")
      # Each test process gets its own session bus and unlocked keyring daemon.
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/keyring-test)
    endif()
    if(ARG_EMULATOR)
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_EMULATOR})
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
    # A GUI scenario runs an X server, the app and WebKit's processes (a keyring scenario a session
    # bus and a keyring daemon besides): it counts as two jobs, so a parallel run on a busy machine
    # does not starve page loads past the tests' waits. Listing one starts an X server too, which
    # takes more than the default 5 s on a busy machine.
    set(processors 1)
    if(label MATCHES "^(gui|keyring)$")
      set(processors 2)
    endif()
    # A fresh build has no record of test times: the window tests, which take seconds each, start
    # ahead of the unit tests, so that the quick ones fill the cores at the end.
    set(cost 0)
    if(label MATCHES "^(gui|keyring)$")
      set(cost 10)
    endif()
    # Unit tests run with no display, so none can come to depend on one.
    set(no_display)
    if(label STREQUAL "unit")
      set(no_display ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
    endif()
    set(properties LABELS ${label} PROCESSORS ${processors} COST ${cost}
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp" ${no_display})
    # A unit test's process is mostly start-up (the sanitizers' most of all), a window test's too
    # (its X server, the toolkit, the app and WebKit's processes): a suite runs in one.
    if(label MATCHES "^(unit|gui)$")
      wren_discover_suites(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    else()
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    endif()
  endforeach()
endfunction()

# Page-script tests: one CTest test per node test file, run with node's own runner and labelled
# "js". ENVIRONMENT entries reach the scripts (tool paths, the staged asset folder).
find_program(WREN_NODE node REQUIRED)
function(wren_add_node_tests)
  cmake_parse_arguments(ARG "" "" "SOURCES;ENVIRONMENT" ${ARGN})
  foreach(source ${ARG_SOURCES})
    get_filename_component(name ${source} NAME)
    string(REGEX REPLACE "\\.test\\.js$" "" name ${name})
    add_test(NAME js.${name} COMMAND ${WREN_NODE} --test --test-reporter=spec ${source})
    set_tests_properties(js.${name} PROPERTIES LABELS js ENVIRONMENT "${ARG_ENVIRONMENT}")
  endforeach()
endfunction()
