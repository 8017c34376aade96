# Run after a test program links (see QuorlinTestSuites.cmake): asks PROGRAM for its tests and
# writes OUTPUT, a CTest file that adds one test per suite.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QUORLIN_TESTING=1 QT_QPA_PLATFORM=offscreen
          ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${errors}${listing}")
endif()

string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(properties " TIMEOUT ${TIMEOUT}")
if(environment)
  string(APPEND properties " ENVIRONMENT [==[${environment}]==]")
endif()

# A suite's line starts at the margin and ends with '.', perhaps followed by a comment that
# names the type or value parameter; its cases are indented below it.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite ${CMAKE_MATCH_1})
    set(name "${TARGET}.${suite}")
    string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE ${OUTPUT} "${script}")
