# Our own code builds warning-free; third-party headers come in as SYSTEM.
function(wren_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 reports impossible overlapping copies inside std::string's operator+
  # (-Wrestrict); the warning stays visible there, but no longer stops a release build.
  target_compile_options(${target} PRIVATE
                         $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-error=restrict>)
  # A unity build compiles several sources as one, so a source's own anonymous types look to GCC
  # like a header's.
  if(CMAKE_UNITY_BUILD)
    target_compile_options(${target} PRIVATE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<COMPILE_LANGUAGE:CXX>>:-Wno-subobject-linkage>)
  endif()
endfunction()
