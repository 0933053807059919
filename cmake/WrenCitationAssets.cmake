# The citation processor script (citeproc-js and the BibLaTeX converter from web/node_modules,
# bundled with our host script) and the built-in CSL styles and locale, compiled into the core.
set(WREN_CSL_DIR /usr/share/citation-style-language CACHE PATH "Debian's CSL styles and locales")
set(wren_csl_styles apa chicago-author-date modern-language-association ieee harvard-cite-them-right)
set(wren_csl_locale ${WREN_CSL_DIR}/locales/locales-en-US.xml)
foreach(style ${wren_csl_styles})
  if(NOT EXISTS ${WREN_CSL_DIR}/styles/${style}.csl)
    message(FATAL_ERROR "CSL style ${style} is missing: run ./scripts/setup")
  endif()
endforeach()
if(NOT EXISTS ${wren_csl_locale})
  message(FATAL_ERROR "The en-US CSL locale is missing: run ./scripts/setup")
endif()

set(wren_web_modules ${CMAKE_SOURCE_DIR}/web/node_modules)
find_program(WREN_ESBUILD esbuild PATHS ${wren_web_modules}/.bin NO_DEFAULT_PATH NO_CACHE)
if(NOT WREN_ESBUILD)
  message(FATAL_ERROR "web/node_modules is missing or stale: run ./scripts/setup")
endif()

set(wren_citations_dir ${CMAKE_CURRENT_BINARY_DIR}/citations)
set(wren_processor_source ${CMAKE_CURRENT_SOURCE_DIR}/src/citations/processor.js)
set(wren_processor_bundle ${wren_citations_dir}/processor.bundle.js)
add_custom_command(
  OUTPUT ${wren_processor_bundle}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${wren_web_modules}
          ${WREN_ESBUILD} ${wren_processor_source} --bundle --format=iife --target=es2020
          --minify --log-level=warning --outfile=${wren_processor_bundle}
  DEPENDS ${wren_processor_source} ${CMAKE_SOURCE_DIR}/web/package-lock.json
  COMMENT "Bundling the citation processor script"
  VERBATIM)

set(wren_embed_args processor_js=${wren_processor_bundle} locale_en_us=${wren_csl_locale})
set(wren_embed_depends ${wren_processor_bundle} ${wren_csl_locale})
set(index 0)
foreach(style ${wren_csl_styles})
  list(APPEND wren_embed_args style_${index}=${WREN_CSL_DIR}/styles/${style}.csl)
  list(APPEND wren_embed_depends ${WREN_CSL_DIR}/styles/${style}.csl)
  math(EXPR index "${index} + 1")
endforeach()

set(wren_citation_assets ${wren_citations_dir}/assets.cpp)
add_custom_command(
  OUTPUT ${wren_citation_assets}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/wren_embed.py ${wren_citation_assets}
          wren::citations::assets ${wren_embed_args}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/wren_embed.py ${wren_embed_depends}
  COMMENT "Embedding the citation processor, styles and locale"
  VERBATIM)
target_sources(wrenfold_core PRIVATE ${wren_citation_assets})
target_link_libraries(wrenfold_core PRIVATE PkgConfig::JSC)
