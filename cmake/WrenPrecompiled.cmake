# Precompiled headers for the headers that cost most to parse. A unity batch parses them once per
# batch; the precompiled form saves even that, and each target builds its own because the
# libraries and the tests are compiled at different optimisation levels.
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
