# The C interface: interface/generate.py turns interface/wrenfold_core.toml into the header (in
# the build tree; the committed copy in core/include must equal it), the converters and the
# per-call wrappers of the core. Included from core/CMakeLists.txt once wrenfold_core exists.

set(WREN_INTERFACE_DESCRIPTION ${PROJECT_SOURCE_DIR}/interface/wrenfold_core.toml)
set(WREN_INTERFACE_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/interface)
set(WREN_INTERFACE_HEADER ${WREN_INTERFACE_GENERATED}/header/wrenfold_core.h)
set(WREN_COMMITTED_HEADER ${PROJECT_SOURCE_DIR}/core/include/wrenfold_core.h)
file(GLOB wren_interface_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/interface/*.py
     ${PROJECT_SOURCE_DIR}/interface/wrengen/*.py)

set(wren_interface_core_outputs
  ${WREN_INTERFACE_GENERATED}/core/include/wrenfold_core_codecs.hpp
  ${WREN_INTERFACE_GENERATED}/core/include/wrenfold_core_items.inc
  ${WREN_INTERFACE_GENERATED}/core/wrenfold_core_codecs.cpp
  ${WREN_INTERFACE_GENERATED}/core/wrenfold_core_entry_points.cpp)

add_custom_command(
  OUTPUT ${WREN_INTERFACE_HEADER} ${wren_interface_core_outputs}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/interface/generate.py
          --description ${WREN_INTERFACE_DESCRIPTION}
          --header ${WREN_INTERFACE_HEADER} --core-dir ${WREN_INTERFACE_GENERATED}/core
  DEPENDS ${WREN_INTERFACE_DESCRIPTION} ${wren_interface_scripts}
  COMMENT "Generating the C interface from interface/wrenfold_core.toml"
  VERBATIM)

target_sources(wrenfold_core PRIVATE
  ${WREN_INTERFACE_GENERATED}/core/wrenfold_core_codecs.cpp
  ${WREN_INTERFACE_GENERATED}/core/wrenfold_core_entry_points.cpp)
target_include_directories(wrenfold_core PUBLIC ${WREN_INTERFACE_GENERATED}/core/include)

# The C++ bindings, generated into the build tree; bindings/ builds the committed copy.
set(WREN_INTERFACE_BINDINGS ${WREN_INTERFACE_GENERATED}/bindings)
set(WREN_COMMITTED_BINDINGS ${PROJECT_SOURCE_DIR}/bindings/wrenfold_core)
set(wren_interface_bindings_files wrenfold_core.hpp wrenfold_core.cpp wrenfold_core_checks.inc)
list(TRANSFORM wren_interface_bindings_files PREPEND ${WREN_INTERFACE_BINDINGS}/
     OUTPUT_VARIABLE wren_interface_bindings_outputs)
add_custom_command(
  OUTPUT ${wren_interface_bindings_outputs}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/interface/generate.py
          --description ${WREN_INTERFACE_DESCRIPTION} --bindings-dir ${WREN_INTERFACE_BINDINGS}
  DEPENDS ${WREN_INTERFACE_DESCRIPTION} ${wren_interface_scripts}
  COMMENT "Generating the C++ bindings from interface/wrenfold_core.toml"
  VERBATIM)

# Copies the generated header and bindings over the committed ones, after a change to the
# description.
add_custom_target(update_interface_header
  COMMAND ${CMAKE_COMMAND} -E copy ${WREN_INTERFACE_HEADER} ${WREN_COMMITTED_HEADER}
  COMMAND ${CMAKE_COMMAND} -E copy ${wren_interface_bindings_outputs} ${WREN_COMMITTED_BINDINGS}
  DEPENDS ${WREN_INTERFACE_HEADER} ${wren_interface_bindings_outputs}
  COMMENT "Updating core/include/wrenfold_core.h and bindings/wrenfold_core from the description"
  VERBATIM)

if(WREN_BUILD_TESTS)
  add_test(NAME interface_generator_test
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/interface/tests/generate_test.py)
  add_test(NAME interface_header_is_current
           COMMAND ${CMAKE_COMMAND} -E compare_files ${WREN_INTERFACE_HEADER} ${WREN_COMMITTED_HEADER})
  add_test(NAME interface_exports_match_header
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/interface/tests/check_exports.py
                   ${CMAKE_NM} $<TARGET_FILE:wrenfold_core> ${WREN_COMMITTED_HEADER})
  add_test(NAME interface_bindings_are_current
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/interface/generate.py
                   --description ${WREN_INTERFACE_DESCRIPTION}
                   --check-bindings ${WREN_COMMITTED_BINDINGS})
  set_tests_properties(interface_generator_test interface_header_is_current
                       interface_exports_match_header interface_bindings_are_current
                       PROPERTIES LABELS unit)
endif()

if(WREN_BUILD_TESTS)
  # Read by the contract test, which checks the header against the library's own items.
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/core/tests/ffi_contract_test.cpp APPEND PROPERTY
               COMPILE_DEFINITIONS WREN_COMMITTED_HEADER="${WREN_COMMITTED_HEADER}")
endif()
