# cmake -DSOURCE_ROOT=<src folder> -P checklayers.cmake
#
# Fails, naming each file and include line, when a file under <src>/<folder> includes a folder that
# sits above its own in the layer order:
#
#   platform < markdown < storage < services, search < processing, chat, wiki < capture
#            < app, workspace < ui
#
# and inside ui, each folder its own:
#
#   ui/design < ui/editors < the areas (ui/capture, chat, library, detail, wiki, sidebar, palette,
#            settings) < ui/onboarding < ui/window
#
# The onboarding card sits above the areas because it shows the settings pages' sign-in card and
# permission controls inside its own pages; no area includes it.
#
# A folder may include its own files and those of any lower layer. Folders that share a layer may
# not include each other (the pairs in allowedSameLayer excepted), so no area includes another.
# A folder under ui/ that is not listed has no layer. Includes that name no source folder (Qt,
# the standard library, "../x.h") are not examined.
#
# The application state (app/appstate.h) is reached from ui/window alone: the window makes each
# area's narrow services from it, so no other ui folder includes it although app lies below ui.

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
set(layer_ui/design 7)
set(layer_ui/editors 8)
set(uiAreas capture chat library detail wiki sidebar palette settings)
foreach(area IN LISTS uiAreas)
  set(layer_ui/${area} 9)
endforeach()
set(layer_ui/onboarding 10)
set(layer_ui/window 11)
set(layers platform markdown storage services search processing chat wiki capture app workspace
  ui/design ui/editors ui/onboarding ui/window)
foreach(area IN LISTS uiAreas)
  list(APPEND layers ui/${area})
endforeach()

# The folder a path lies in for the layer order: its first part, or two parts under ui/.
function(layer_folder path out)
  if(path MATCHES "^ui/([^/]+)/")
    set(${out} "ui/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
# Same-layer includes that the code relied on when the check was introduced, as "from>to".
set(allowedSameLayer "")

file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}"
  "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.cpp" "${SOURCE_ROOT}/*.cc")
list(SORT files)

set(violations 0)
foreach(file IN LISTS files)
  layer_folder("${file}" from)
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
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)")
      continue()
    endif()
    layer_folder("${CMAKE_MATCH_1}" to)
    if(to STREQUAL "")
      continue()
    endif()
    if(CMAKE_MATCH_1 STREQUAL "app/appstate.h" AND from MATCHES "^ui/" AND NOT from STREQUAL "ui/window")
      string(STRIP "${line}" line)
      message(NOTICE "layer violation: ${file}: ${line} (only 'ui/window' may include the application state)")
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
