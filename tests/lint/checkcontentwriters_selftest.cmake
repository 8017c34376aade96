# cmake -DCHECKER=checkcontentwriters.cmake -DSOURCE_ROOT=fixture -P checkcontentwriters_selftest.cmake
#
# Runs the memo text writer check over the fixture tree with the fixture's allow list and passes
# only when it fails with exactly the faults planted there: an UPDATE setting content on one line
# and split over two, a call of SourceRepository::setContent, an INSERT naming content, an
# allow-list entry without a reason and one naming a file that writes no memo text. The allowed
# writer, and the statements writing other columns or tables, must not be reported.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -DALLOW_LIST=${SOURCE_ROOT}/contentwriters.allow
          -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with a memo text written elsewhere:\n${output}")
endif()

set(expected
  "memo text writer: src/ui/detail/originaledit.cpp:4"
  "memo text writer: src/ui/detail/originaledit.cpp:5"
  "memo text writer: src/ui/detail/originaledit.cpp:8"
  "memo text writer: src/ui/detail/originaledit.cpp:9"
  "memo text writer allow list: 'src/app/pooled.cpp' is not"
  "memo text writer allow list: 'src/ui/area/widgets.cpp' writes no memo text")
include(${CMAKE_CURRENT_LIST_DIR}/../support/expectreported.cmake)
expect_reported("${output}" "memo text writer( allow list)?: " ${expected})
