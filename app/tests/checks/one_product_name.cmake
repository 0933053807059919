cmake_minimum_required(VERSION 3.20)
# Fails when a text of the app, the core or the web pages still names the product by its old
# name: the product is Wrenfold everywhere a user reads it. Run as
#   cmake -DSOURCE_DIR=<project root> -P one_product_name.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Spelled in two pieces, so this file does not find itself.
set(old_name "Skriv")
string(APPEND old_name "ola")

set(patterns)
foreach(folder app core web)
  foreach(ext cpp hpp h c js mjs ts css html md json txt svg toml in py)
    list(APPEND patterns "${SOURCE_DIR}/${folder}/*.${ext}")
  endforeach()
endforeach()
file(GLOB_RECURSE texts ${patterns})
list(FILTER texts EXCLUDE REGEX "/node_modules/")

set(found)
foreach(text IN LISTS texts)
  file(STRINGS ${text} lines REGEX "${old_name}")
  if(lines)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${text})
    list(APPEND found "${shown}")
  endif()
endforeach()
list(LENGTH texts scanned)
if(scanned LESS 100)
  message(FATAL_ERROR "only ${scanned} texts found under ${SOURCE_DIR}: the scan looks in the wrong place")
endif()
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "the old product name is still written in:\n  ${found}")
endif()
message(STATUS "${scanned} texts name the product Wrenfold only")
