# Precompiled headers for the headers that cost most to parse. A unity batch parses them once per
# batch; the precompiled form saves even that, where there are batches enough to pay for it.
#
#   wren_precompile(<target> [TOOLKIT] [TESTS])
#
# TOOLKIT: gtkmm, libadwaita and WebKitGTK, for targets that link the widgets. TESTS: GoogleTest.
function(wren_precompile target)
  cmake_parse_arguments(ARG "TOOLKIT;TESTS" "" "" ${ARGN})
  set(headers)
  if(ARG_TOOLKIT)
    list(APPEND headers gtkmm.h adwaita.h webkit/webkit.h)
  endif()
  if(ARG_TESTS)
    list(APPEND headers gtest/gtest.h gmock/gmock.h)
  endif()
  # C sources (the compiled-in resources) get none.
  list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A test executable of `source_count` sources. With TOOLKIT, the executables that link the widgets
# share one precompiled header (their flags are the same), built by the first of them, since
# precompiling the toolkit costs as much as compiling one of their batches. GoogleTest alone is
# precompiled only in an executable of more translation units than its precompiling costs.
function(wren_precompile_tests target source_count)
  cmake_parse_arguments(ARG "TOOLKIT" "" "" ${ARGN})
  if(ARG_TOOLKIT)
    get_property(owner GLOBAL PROPERTY WREN_TOOLKIT_TESTS_PCH)
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
      wren_precompile(${target} TOOLKIT TESTS)
      set_property(GLOBAL PROPERTY WREN_TOOLKIT_TESTS_PCH ${target})
    endif()
    return()
  endif()
  set(units ${source_count})
  get_target_property(unity ${target} UNITY_BUILD)
  if(unity AND CMAKE_UNITY_BUILD_BATCH_SIZE GREATER 0)
    math(EXPR units "(${source_count} + ${CMAKE_UNITY_BUILD_BATCH_SIZE} - 1) / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
  endif()
  if(units GREATER 3)
    wren_precompile(${target} TESTS)
  endif()
endfunction()
