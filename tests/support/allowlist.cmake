# Included by the source checks that take an allow list (tests/lint).
#
# check_inputs(<check>): stops the check unless SOURCE_ROOT names a folder and ALLOW_LIST a file.
#
# allow_list_entries(<out entries> <out faults> <entry regex> <entry form> <report prefix>): the
# lines of ALLOW_LIST but comments (#) and blank lines, each matching the entry regex. A line that
# does not match is left out and reported as "<report prefix>: '<line>' is not '<entry form>'";
# <out faults> counts those lines.
function(check_inputs check)
  if(NOT SOURCE_ROOT OR NOT IS_DIRECTORY "${SOURCE_ROOT}")
    message(FATAL_ERROR "${check}: SOURCE_ROOT is not a folder: '${SOURCE_ROOT}'")
  endif()
  if(NOT ALLOW_LIST OR NOT EXISTS "${ALLOW_LIST}")
    message(FATAL_ERROR "${check}: ALLOW_LIST is not a file: '${ALLOW_LIST}'")
  endif()
endfunction()

function(allow_list_entries out_entries out_faults entry_regex entry_form prefix)
  file(STRINGS "${ALLOW_LIST}" lines)
  set(entries "")
  set(faults 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(line MATCHES "${entry_regex}")
      # A reason may hold a semicolon; kept escaped, the line stays one entry.
      string(REPLACE ";" "\\;" line "${line}")
      list(APPEND entries "${line}")
    else()
      message(NOTICE "${prefix}: '${line}' is not '${entry_form}'")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  set(${out_entries} "${entries}" PARENT_SCOPE)
  set(${out_faults} ${faults} PARENT_SCOPE)
endfunction()
