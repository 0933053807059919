cmake_minimum_required(VERSION 3.20)
# Fails when an include of app/ climbs from a lower folder into a higher one. Run as
#   cmake -DAPP_DIR=<app/> -P include_layers.cmake
#
# The folders from the bottom up. A folder may include its own files and those of the folders
# below it. Folders of one entry (split by commas) stand side by side: the features, which may use each other's
# models but are composed only by the top file.
#   support    plumbing with no GTK: queues, scheduler, files, log
#   platform   the GTK, WebKit and keyring adaptors
#   pages      the web pages' host side and their views
#   shell      the app model, the action table, the window shell (header, content view) and its
#              leave decisions
#   document   the document model and window, and the WindowContext every feature installs into
#   features   one folder each; settings is one of them, hosting the sections the others register
# Above them all stands the top file (main.cpp, features.hpp/.cpp), which names every feature.
set(layers
    "support"
    "platform"
    "pages"
    "shell"
    "document"
    "assistant,citations,encryption,export,graph,history,image_paste,merge,outside_changes,publishing,reports,settings,sidebar,sync")

# Climbs that stand until their code moves to the folder it belongs in, each as
# "including file|included file". A listed climb that is gone fails too, so the list only shrinks.
set(known_climbs
    # The document model holds the outside-change model as a member.
    "document/editor_view_model.hpp|outside_changes/outside_change_model.hpp")

if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR is not set")
endif()

set(rank 0)
foreach(layer IN LISTS layers)
  math(EXPR rank "${rank} + 1")
  string(REPLACE "," ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(rank_${folder} ${rank})
  endforeach()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${APP_DIR} ${APP_DIR}/*.cpp ${APP_DIR}/*.hpp)
set(climbs)
set(unranked)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^([a-z_]+)/" folder_match "${source}")
  if(NOT folder_match)
    continue()  # the top file
  endif()
  set(folder ${CMAKE_MATCH_1})
  if(folder STREQUAL "tests" OR folder STREQUAL "sample")
    continue()
  endif()
  if(NOT DEFINED rank_${folder})
    list(APPEND unranked ${folder})
    continue()
  endif()
  file(STRINGS ${APP_DIR}/${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "^#include \"(([a-z_]+)/[^\"]*)\"" _ "${line}")
    set(included ${CMAKE_MATCH_1})
    set(target ${CMAKE_MATCH_2})
    if(NOT DEFINED rank_${target})
      continue()  # the core's and the bindings' headers
    endif()
    if(rank_${target} GREATER rank_${folder})
      list(APPEND climbs "${source}|${included}")
    endif()
  endforeach()
endforeach()

set(failed FALSE)
if(unranked)
  list(REMOVE_DUPLICATES unranked)
  message(SEND_ERROR "Folders without a place in the layers: ${unranked}")
  set(failed TRUE)
endif()
foreach(climb IN LISTS climbs)
  if(NOT climb IN_LIST known_climbs)
    message(SEND_ERROR "Include climbs into a higher folder: ${climb}")
    set(failed TRUE)
  endif()
endforeach()
foreach(known IN LISTS known_climbs)
  if(NOT known IN_LIST climbs)
    message(SEND_ERROR "Listed climb is gone; take it off the list: ${known}")
    set(failed TRUE)
  endif()
endforeach()
if(NOT failed)
  list(LENGTH climbs count)
  message(STATUS "No include climbs into a higher folder (${count} listed ones stand)")
endif()
