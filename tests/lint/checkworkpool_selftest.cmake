# cmake -DCHECKER=checkworkpool.cmake -DSOURCE_ROOT=fixture -P checkworkpool_selftest.cmake
#
# Runs the work pool check over the fixture tree and passes only when it fails with exactly the
# faults planted there: QtConcurrent::run without a pool, on one line and split over two, and
# QThreadPool::globalInstance(). The calls given a pool's address must not be reported.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with work on the global pool:\n${output}")
endif()

set(expected
  "global pool: src/app/pooled.cpp:4: QtConcurrent::run"
  "global pool: src/app/pooled.cpp:8: QtConcurrent::run"
  "global pool: src/app/pooled.cpp:10: QThreadPool::globalInstance")
include(${CMAKE_CURRENT_LIST_DIR}/../support/expectreported.cmake)
expect_reported("${output}" "global pool: " ${expected})
