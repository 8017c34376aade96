# cmake -DSOURCE_ROOT=<project folder> -P checkworkpool.cmake
#
# Fails, naming each file and line, when a file under <root>/src runs work on Qt's global thread
# pool: QThreadPool::globalInstance(), or QtConcurrent::run without a pool of its own as the first
# argument (written as the pool's address, "&..."). Qt's raster engine splits large fills over the
# global pool and waits for the pieces on the GUI thread, so long work there freezes painting and
# the event loop with it. The program's work runs on platform::workPool(), which src/platform/
# workpool.cpp defines apart from Qt's pool.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/occurrences.cmake)

if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "usage: cmake -DSOURCE_ROOT=<folder> -P checkworkpool.cmake")
endif()

get_filename_component(SOURCE_ROOT "${SOURCE_ROOT}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/src/*.h" "${SOURCE_ROOT}/src/*.cpp")
list(SORT files)
set(faults 0)
foreach(file IN LISTS files)
  file(READ "${SOURCE_ROOT}/${file}" text)
  foreach(call IN ITEMS "QThreadPool::globalInstance" "QtConcurrent::run")
    word_occurrences("${text}" "${call}" places)
    foreach(place IN LISTS places)
      occurrence_at("${place}" "${text}" line rest)
      if(call STREQUAL "QThreadPool::globalInstance"
         OR NOT rest MATCHES "^QtConcurrent::run[ \t\r\n]*\\([ \t\r\n]*&")
        message("global pool: ${file}:${line}: ${call}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} place(s) run work on Qt's global pool; use platform::workPool()")
endif()
