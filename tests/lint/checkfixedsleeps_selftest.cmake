# cmake -DCHECKER=checkfixedsleeps.cmake -DSOURCE_ROOT=fixture -P checkfixedsleeps_selftest.cmake
#
# Runs the fixed-sleep check over the fixture tree with the fixture's allow list and passes only
# when it fails with exactly the faults planted there: a literal delay, a variable one, one split
# over two lines, one in a header under src/, an allow-list entry without a reason and one that
# matches no call. The fixture's allowed calls (qWait(0) with and without spaces, qWaitFor and
# its relatives, the excused qWait(5)) and its file outside tests/ and src/ must not be reported.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${SOURCE_ROOT} -DALLOW_LIST=${SOURCE_ROOT}/fixedsleeps.allow
          -P ${CHECKER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with fixed sleeps:\n${output}")
endif()

set(expected
  "fixed sleep: tests/ui/sleepy_test.cpp:6: qWait(250)"
  "fixed sleep: tests/ui/sleepy_test.cpp:7: qWait(settleMsecs)"
  "fixed sleep: tests/ui/sleepy_test.cpp:8: qWait(40)"
  "fixed sleep: src/app/poller.h:4: qWait(10)"
  "fixed sleep allow list: 'tests/ui/sleepy_test.cpp qWait(7)' is not"
  "fixed sleep allow list: 'src/app/poller.h qWait(20)' matches no call")
include(${CMAKE_CURRENT_LIST_DIR}/../support/expectreported.cmake)
expect_reported("${output}" "fixed sleep( allow list)?: " ${expected})
