# The five web pages: templates and stylesheets beside their builders and the page scripts in
# web/<page>/, compiled into the core; and the staged asset folder the pages load from.
set(wren_pages_src ${CMAKE_CURRENT_SOURCE_DIR}/src/pages)
set(wren_web_dir ${CMAKE_SOURCE_DIR}/web)
set(wren_page_files
  preview_html=${wren_pages_src}/preview.html
  document_css=${wren_pages_src}/document.css
  preview_css=${wren_pages_src}/preview.css
  preview_js=${wren_web_dir}/preview/preview.js
  editor_html=${wren_pages_src}/editor_shell.html
  code_page_js=${wren_web_dir}/common/code-page.js
  editor_js=${wren_web_dir}/editor/editor.js
  merge_html=${wren_pages_src}/merge_shell.html
  merge_js=${wren_web_dir}/merge/merge.js
  diff_html=${wren_pages_src}/diff_shell.html
  diff_js=${wren_web_dir}/diff/diff.js
  chat_html=${wren_pages_src}/chat_shell.html
  chat_css=${wren_pages_src}/chat.css
  chat_js=${wren_web_dir}/chat/chat.js
  export_js=${wren_web_dir}/export/export.js)
set(wren_page_depends ${CMAKE_SOURCE_DIR}/cmake/wren_embed.py)
foreach(pair ${wren_page_files})
  string(REGEX REPLACE "^[^=]*=" "" path ${pair})
  list(APPEND wren_page_depends ${path})
endforeach()
set(wren_page_assets ${CMAKE_CURRENT_BINARY_DIR}/pages/assets.cpp)
add_custom_command(
  OUTPUT ${wren_page_assets}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/wren_embed.py ${wren_page_assets}
          wren::pages::assets ${wren_page_files}
  DEPENDS ${wren_page_depends}
  COMMENT "Embedding the page templates, stylesheets and scripts"
  VERBATIM)
target_sources(wrenfold_core PRIVATE ${wren_page_assets})

# The folder the pages address as "{{ASSET_BASE}}".
set(WREN_WEB_ASSETS_DIR ${CMAKE_BINARY_DIR}/web-assets)
set(wren_web_stamp ${CMAKE_BINARY_DIR}/web-assets.stamp)
file(GLOB wren_bridge_scripts CONFIGURE_DEPENDS ${wren_web_dir}/*/bridge-webkit.js)
find_program(WREN_ESBUILD_STAGE esbuild PATHS ${wren_web_dir}/node_modules/.bin NO_DEFAULT_PATH NO_CACHE)
add_custom_command(
  OUTPUT ${wren_web_stamp}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/wren_stage_web.py ${wren_web_dir}
          ${WREN_ESBUILD_STAGE} ${WREN_WEB_ASSETS_DIR} ${wren_web_stamp}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/wren_stage_web.py ${wren_web_dir}/package-lock.json
          ${wren_web_dir}/vendor-src/json.js ${wren_web_dir}/common/monaco-bundle.js ${wren_web_dir}/dom-minimap.js
          ${wren_web_dir}/js/active-block-scanner.js ${wren_web_dir}/js/svg-paste.js
          ${wren_bridge_scripts}
  COMMENT "Staging the web pages' asset folder"
  VERBATIM)
add_custom_target(wren_web_assets ALL DEPENDS ${wren_web_stamp})
