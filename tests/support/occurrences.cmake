# Included by the source checks of tests/lint, which look for a word in each file.
#
# word_occurrences(<text> <word> <out>): sets out to the places of word in text, in order, as
# "<line>:<offset>" items (lines from 1, offsets from 0), for string(SUBSTRING) at each place.
function(word_occurrences text word out)
  set(places "")
  set(line 1)
  set(offset 0)
  string(LENGTH "${word}" width)
  string(FIND "${text}" "${word}" at)
  while(NOT at EQUAL -1)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks count)
    math(EXPR line "${line} + ${count}")
    math(EXPR offset "${offset} + ${at}")
    list(APPEND places "${line}:${offset}")
    math(EXPR after "${at} + ${width}")
    string(SUBSTRING "${text}" ${after} -1 text)
    math(EXPR offset "${offset} + ${width}")
    string(FIND "${text}" "${word}" at)
  endwhile()
  set(${out} "${places}" PARENT_SCOPE)
endfunction()

# occurrence_at(<place> <text> <line out> <rest out>): the line of one place that
# word_occurrences gave, and text from that place on.
function(occurrence_at place text line_out rest_out)
  string(REPLACE ":" ";" parts "${place}")
  list(GET parts 0 line)
  list(GET parts 1 offset)
  string(SUBSTRING "${text}" ${offset} -1 rest)
  set(${line_out} ${line} PARENT_SCOPE)
  set(${rest_out} "${rest}" PARENT_SCOPE)
endfunction()
