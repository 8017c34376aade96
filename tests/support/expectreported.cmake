# Included by the self-tests of the source checks (tests/layers, tests/lint), which run a check
# over a tree with planted faults.
#
# expect_reported(<output> <report regex> <report>...): fails, showing output, unless output (what
# the check printed) holds every report given, and matches the report regex exactly as many times
# as there are reports: every planted fault caught, and nothing else reported.
function(expect_reported output pattern)
  foreach(report IN LISTS ARGN)
    string(FIND "${output}" "${report}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the check missed '${report}':\n${output}")
    endif()
  endforeach()
  string(REGEX MATCHALL "${pattern}" reported "${output}")
  list(LENGTH reported count)
  list(LENGTH ARGN wanted)
  if(NOT count EQUAL wanted)
    message(FATAL_ERROR "the check reported ${count} faults, the fixture holds ${wanted}:\n${output}")
  endif()
  message(STATUS "the check caught the ${wanted} planted faults and nothing else")
endfunction()
