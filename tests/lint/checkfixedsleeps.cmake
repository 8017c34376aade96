# cmake -DSOURCE_ROOT=<project folder> -DALLOW_LIST=<file> [-DSKIP=<folder under the root>]
#       -P checkfixedsleeps.cmake
#
# Fails, naming each file and line, when a file under <root>/tests or <root>/src calls qWait with
# any delay but a literal 0 (a fixed sleep: slow when the machine is idle, too short when it is
# loaded, and a check after it that something did not happen passes when it is merely late).
# Wait for the state the step needs instead (support/eventpolls.h, support/x11roundtrip.h,
# QSignalSpy::wait), or step the clock (support/manualdelayedcalls.h).
#
# The allow list names the calls that may stay, one a line:
#
#   <file under the root> qWait(<delay as written>) -- <why no state can be waited on>
#
# Lines starting with # and blank lines are skipped. An entry without a reason, in another form,
# or matching no call fails the check too, so the list cannot outlive what it excuses. Calls
# split over lines are read whole; qWaitFor and its relatives are not qWait.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/allowlist.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/occurrences.cmake)
check_inputs(checkfixedsleeps)

# The allow list, as "<file> qWait(<delay>)" keys.
set(form "^([^ \t]+)[ \t]+qWait\\(([^)]*)\\)[ \t]+--[ \t]+[^ \t]")
allow_list_entries(entries violations "${form}" "<file> qWait(<delay>) -- <reason>" "fixed sleep allow list")
set(allowed "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "${form}" matched "${entry}")
  set(where "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "[ \t\r\n]" "" delay "${CMAKE_MATCH_2}")
  list(APPEND allowed "${where} qWait(${delay})")
endforeach()
set(used "")

set(files "")
foreach(folder IN ITEMS tests src)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_ROOT}"
    "${SOURCE_ROOT}/${folder}/*.h" "${SOURCE_ROOT}/${folder}/*.hpp"
    "${SOURCE_ROOT}/${folder}/*.cpp" "${SOURCE_ROOT}/${folder}/*.cc")
  list(APPEND files ${found})
endforeach()
if(SKIP)
  list(FILTER files EXCLUDE REGEX "^${SKIP}/")
endif()
list(SORT files)

foreach(file IN LISTS files)
  file(READ "${SOURCE_ROOT}/${file}" text)
  word_occurrences("${text}" "qWait" places)
  foreach(place IN LISTS places)
    occurrence_at("${place}" "${text}" line rest)
    if(rest MATCHES "^qWait[ \t\r\n]*\\(([^)]*)\\)")
      string(REGEX REPLACE "[ \t\r\n]" "" delay "${CMAKE_MATCH_1}")
      set(key "${file} qWait(${delay})")
      if(delay STREQUAL "0")
        # No sleep: one turn of the event loop.
      elseif(key IN_LIST allowed)
        list(APPEND used "${key}")
      else()
        message(NOTICE "fixed sleep: ${file}:${line}: qWait(${delay})")
        math(EXPR violations "${violations} + 1")
      endif()
    endif()
  endforeach()
endforeach()

foreach(key IN LISTS allowed)
  if(NOT key IN_LIST used)
    message(NOTICE "fixed sleep allow list: '${key}' matches no call")
    math(EXPR violations "${violations} + 1")
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} fixed sleep(s) or allow-list fault(s)")
endif()
list(LENGTH files count)
list(LENGTH allowed excused)
message(STATUS "checked ${count} files: no fixed sleeps beyond the ${excused} allowed")
