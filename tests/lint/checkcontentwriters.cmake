# cmake -DSOURCE_ROOT=<project folder> -DALLOW_LIST=<file> -P checkcontentwriters.cmake
#
# Fails, naming each file and line, when a file under <root>/src writes a memo's text (the
# content column of the source table) and the allow list does not name that file: SQL that
# updates source setting content, or inserts into source naming content, or a call of
# SourceRepository::setContent. A memo's text has one writer per purpose (the user's saves through
# app::MemoSaves, the rename's heading line, a file read again), so that a text written from two
# places cannot put an older one back over a newer one; a new writer has to be named here on
# purpose.
#
# The allow list names the files that may, one a line:
#
#   <file under the root> -- <why it writes a memo's text>
#
# Lines starting with # and blank lines are skipped. An entry without a reason, or naming a file
# that writes no memo text, fails the check too, so the list cannot outlive what it excuses.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/allowlist.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/occurrences.cmake)
check_inputs(checkcontentwriters)

set(form "^([^ \t]+)[ \t]+--[ \t]+[^ \t]")
allow_list_entries(entries violations "${form}" "<file> -- <reason>" "memo text writer allow list")
set(allowed "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "${form}" matched "${entry}")
  list(APPEND allowed "${CMAKE_MATCH_1}")
endforeach()
set(used "")

file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/src/*.h" "${SOURCE_ROOT}/src/*.cpp")
list(SORT files)

# One C++ statement from a place on: the SQL it holds, split over string pieces and lines or not.
function(statement_from rest out)
  string(FIND "${rest}" ";" end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${rest}" 0 ${end} rest)
  endif()
  set(${out} "${rest}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS files)
  file(READ "${SOURCE_ROOT}/${file}" text)
  string(TOLOWER "${text}" lowered)
  set(writes "")
  foreach(anchor IN ITEMS "update source " "update source\n" "into source " "into source(" "sourcerepository::setcontent")
    word_occurrences("${lowered}" "${anchor}" places)
    foreach(place IN LISTS places)
      occurrence_at("${place}" "${lowered}" line rest)
      statement_from("${rest}" statement)
      set(write FALSE)
      if(anchor STREQUAL "sourcerepository::setcontent")
        set(write TRUE)
      elseif(anchor MATCHES "^update")
        if(statement MATCHES "[^a-z_]set[^a-z_](.*[^a-z_.])?content[ \t\r\n\"]*=")
          set(write TRUE)
        endif()
      elseif(statement MATCHES "^into source[ \t\r\n]*\\([^)]*[^a-z_]content[^a-z_]")
        set(write TRUE)
      endif()
      if(write)
        list(APPEND writes "${line}")
      endif()
    endforeach()
  endforeach()
  if(NOT writes)
    continue()
  endif()
  if(file IN_LIST allowed)
    list(APPEND used "${file}")
    continue()
  endif()
  list(REMOVE_DUPLICATES writes)
  list(SORT writes COMPARE NATURAL)
  foreach(line IN LISTS writes)
    message(NOTICE "memo text writer: ${file}:${line}")
    math(EXPR violations "${violations} + 1")
  endforeach()
endforeach()

foreach(file IN LISTS allowed)
  if(NOT file IN_LIST used)
    message(NOTICE "memo text writer allow list: '${file}' writes no memo text")
    math(EXPR violations "${violations} + 1")
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} memo text writer(s) or allow-list fault(s): hand the text to app::MemoSaves")
endif()
list(LENGTH files count)
list(LENGTH allowed excused)
message(STATUS "checked ${count} files: memo texts written only by the ${excused} allowed")
