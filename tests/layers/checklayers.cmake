# cmake -DSOURCE_ROOT=<src folder> -P checklayers.cmake
#
# Fails, naming each file and include line, when a file under <src>/<folder> includes a folder that
# sits above its own in the layer order:
#
#   platform < markdown < storage < services, search < processing, chat, wiki < capture
#            < app, workspace < ui/*
#
# A folder may include its own files and those of any lower layer. Folders that share a layer may
# not include each other (the pairs in allowedSameLayer excepted). Inside ui/ the same holds one
# level down: ui/design < ui/editors < the areas (every other ui/ folder) < ui/window, and no
# area includes another. Includes that name no source folder (Qt, the standard library,
# "../x.h") are not examined.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_ROOT OR NOT IS_DIRECTORY "${SOURCE_ROOT}")
  message(FATAL_ERROR "checklayers: SOURCE_ROOT is not a folder: '${SOURCE_ROOT}'")
endif()

set(layer_platform 0)
set(layer_markdown 1)
set(layer_storage 2)
set(layer_services 3)
set(layer_search 3)
set(layer_processing 4)
set(layer_chat 4)
set(layer_wiki 4)
set(layer_capture 5)
set(layer_app 6)
set(layer_workspace 6)
set(layer_ui 7)
set(layers platform markdown storage services search processing chat wiki capture app workspace ui)
# Same-layer includes that the code relied on when the check was introduced, as "from>to".
set(allowedSameLayer "")

# The place of a ui/ folder inside ui.
function(ui_rank folder out)
  if(folder STREQUAL "design")
    set(${out} 0 PARENT_SCOPE)
  elseif(folder STREQUAL "editors")
    set(${out} 1 PARENT_SCOPE)
  elseif(folder STREQUAL "window")
    set(${out} 3 PARENT_SCOPE)
  else()
    set(${out} 2 PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}"
  "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.cpp" "${SOURCE_ROOT}/*.cc")
list(SORT files)

set(violations 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "^([^/]+)/" _ "${file}")
  set(from "${CMAKE_MATCH_1}")
  # Files at the top (main.cpp) belong to the program, above every layer.
  if(from STREQUAL "")
    continue()
  endif()
  if(NOT from IN_LIST layers)
    message(NOTICE "layer violation: ${file} lies in '${from}/', a folder with no layer")
    math(EXPR violations "${violations} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^/>\"]+)/")
      continue()
    endif()
    set(to "${CMAKE_MATCH_1}")
    if(to STREQUAL "ui" AND from STREQUAL "ui")
      string(REGEX MATCH "^ui/([^/]+)/" _ "${file}")
      set(fromArea "${CMAKE_MATCH_1}")
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]ui/([^/>\"]+)/")
        continue()
      endif()
      set(toArea "${CMAKE_MATCH_1}")
      ui_rank("${fromArea}" fromRank)
      ui_rank("${toArea}" toRank)
      if(fromArea STREQUAL toArea OR toRank LESS fromRank)
        continue()
      endif()
      string(STRIP "${line}" line)
      message(NOTICE "layer violation: ${file}: ${line} ('ui/${fromArea}' may not include 'ui/${toArea}')")
      math(EXPR violations "${violations} + 1")
      continue()
    endif()
    if(to STREQUAL from OR NOT to IN_LIST layers)
      continue()
    endif()
    if(layer_${to} LESS layer_${from})
      continue()
    endif()
    if(layer_${to} EQUAL layer_${from} AND "${from}>${to}" IN_LIST allowedSameLayer)
      continue()
    endif()
    string(STRIP "${line}" line)
    message(NOTICE "layer violation: ${file}: ${line} ('${from}' may not include '${to}')")
    math(EXPR violations "${violations} + 1")
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) break the layer order")
endif()
list(LENGTH files count)
message(STATUS "checked ${count} files: every include follows the layer order")
