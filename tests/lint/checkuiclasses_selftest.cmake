# cmake -DCHECKER=checkuiclasses.cmake -DSOURCE_ROOT=fixture -P checkuiclasses_selftest.cmake
#
# Runs the one-class-per-file check over the fixture tree with the fixture's allow list and passes
# only when it fails with exactly the faults planted there: three classes with a base in a source
# file (one with its base on the next line), a Q_OBJECT in a source file, a second class with a
# base and a second Q_OBJECT in one header, an allow-list entry without a reason and one that
# matches no class. The fixture's plain structs, enum classes, comment, template, excused
# Owner::Part, one-class header and file outside src/ui must not be reported.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -DALLOW_LIST=${SOURCE_ROOT}/uiclasses.allow
          -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with classes out of their own files:\n${output}")
endif()

set(expected
  "ui class: src/ui/area/widgets.cpp:18: Hidden is defined in a source file"
  "ui class: src/ui/area/widgets.cpp:19: Q_OBJECT in a source file"
  "ui class: src/ui/area/widgets.cpp:22: Painter is defined in a source file"
  "ui class: src/ui/area/widgets.cpp:25: Split is defined in a source file"
  "ui class: src/ui/area/twoclasses.h:8: Second is a second class with a base in one header"
  "ui class: src/ui/area/twoclasses.h:9: a second Q_OBJECT in one header"
  "ui class allow list: 'src/ui/area/widgets.cpp Painter' is not"
  "ui class allow list: 'src/ui/area/gone.cpp Gone' matches no class")
include(${CMAKE_CURRENT_LIST_DIR}/../support/expectreported.cmake)
expect_reported("${output}" "ui class( allow list)?: " ${expected})
