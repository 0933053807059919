# Run by ctest before the tests (through TEST_INCLUDE_FILES): lists a GoogleTest executable's tests
# and writes one CTest test per suite, which runs all of the suite's tests in one process. Starting a
# sanitized test binary costs about half a second, which one process per test paid a thousand times.
#
# Each listed suite is its own CTest test: a parameterised suite's instantiation ("Prefix/Suite") and
# a typed suite's type ("Suite/0") print as suites of their own, so each test is run exactly once.
# Variables: WREN_SUITES_EXECUTABLE, WREN_SUITES_EMULATOR, WREN_SUITES_PROPERTIES (name;value;...),
# WREN_SUITES_TIMEOUT (seconds for the listing), WREN_SUITES_OUTPUT (the file to write).

function(wren_quote out value)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

function(wren_list_tests out)
  execute_process(
    COMMAND ${WREN_SUITES_EMULATOR} "${WREN_SUITES_EXECUTABLE}" --gtest_list_tests
    TIMEOUT ${WREN_SUITES_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${WREN_SUITES_EXECUTABLE} failed (${status}):\n${listing}\n${errors}")
  endif()
  # Parameter and type comments may hold list separators and brackets; names never do.
  foreach(character ";" "[" "]")
    string(REPLACE "${character}" "" listing "${listing}")
  endforeach()
  string(REPLACE "\n" ";" lines "${listing}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Appends the add_test and set_tests_properties lines of one suite to the variable named `out`.
# `enabled` counts the suite's tests GoogleTest runs unasked (not DISABLED_).
function(wren_suite_test out suite enabled)
  wren_quote(name "${suite}")
  wren_quote(filter "--gtest_filter=${suite}.*")
  set(command)
  foreach(word ${WREN_SUITES_EMULATOR} "${WREN_SUITES_EXECUTABLE}")
    wren_quote(word "${word}")
    string(APPEND command " ${word}")
  endforeach()
  set(properties)
  foreach(item ${WREN_SUITES_PROPERTIES})
    wren_quote(item "${item}")
    string(APPEND properties " ${item}")
  endforeach()
  # A suite is skipped only when every test in it skipped: CTest's skip pattern wins over a failed
  # exit, so a pattern matching any one skip would hide a failure beside it.
  if(enabled EQUAL 1)
    set(skipped "\\[  SKIPPED \\] 1 test, listed below")
  else()
    set(skipped "\\[  SKIPPED \\] ${enabled} tests, listed below")
  endif()
  wren_quote(skipped "${skipped}")
  string(APPEND properties " SKIP_REGULAR_EXPRESSION ${skipped}")
  if(enabled EQUAL 0 OR suite MATCHES "^DISABLED_|/DISABLED_")
    string(APPEND properties " DISABLED TRUE")
  endif()
  set(${out} "${${out}}add_test(${name}${command} ${filter})\nset_tests_properties(${name} PROPERTIES${properties})\n" PARENT_SCOPE)
endfunction()

function(wren_write_suite_tests)
  wren_list_tests(lines)
  set(script "")
  set(suite "")
  set(enabled 0)
  foreach(line ${lines})
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
      if(suite)
        wren_suite_test(script "${suite}" ${enabled})
      endif()
      set(suite "${CMAKE_MATCH_1}")
      set(enabled 0)
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR enabled "${enabled} + 1")
      endif()
    endif()
  endforeach()
  if(suite)
    wren_suite_test(script "${suite}" ${enabled})
  endif()
  file(WRITE "${WREN_SUITES_OUTPUT}" "${script}")
endfunction()

wren_write_suite_tests()
