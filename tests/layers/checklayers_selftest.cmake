# cmake -DCHECKER=checklayers.cmake -DSOURCE_ROOT=fixture/src -P checklayers_selftest.cmake
#
# Runs the layer checker over the fixture tree and passes only when it fails with exactly the
# faults planted there: an upward include, a same-layer include, an include written with spaces
# and angle brackets, two sideways includes from a .cc file, and inside ui/ the design folder
# including the window, one area including another, a folder with no layer and an area including
# the application state. The fixture's allowed includes (lower layers, the own folder, ui/editors
# using ui/design, ui/window using an area and the application state, Qt, relative paths,
# main.cpp) must not be reported.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the checker passed a tree with upward includes:\n${output}")
endif()

set(expected
  "storage/upward.h: #include \"services/httpclient.h\""
  "search/samelayer.cpp: #include \"services/backendconfig.h\""
  "platform/spaced.cpp: #  include <markdown/markdowntext.h>"
  "chat/sideways.cc: #include \"processing/ziparchive.h\""
  "chat/sideways.cc: #include \"wiki/synthesis.h\""
  "ui/design/palette.h: #include \"ui/window/mainwindow.h\""
  "ui/chat/sideways.h: #include \"ui/wiki/pageview.h\""
  "ui/gadgets/orphan.cpp lies in 'ui/gadgets/'"
  "ui/sidebar/appstateuse.cpp: #include \"app/appstate.h\"")
list(TRANSFORM expected PREPEND "layer violation: ")
include(${CMAKE_CURRENT_LIST_DIR}/../support/expectreported.cmake)
expect_reported("${output}" "layer violation: " ${expected})
