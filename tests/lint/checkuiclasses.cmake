# cmake -DSOURCE_ROOT=<project folder> -DALLOW_LIST=<file> -P checkuiclasses.cmake
#
# One class per file under <root>/src/ui: every widget, QObject or other class built on a base
# has its own header and source, named after it in lower case, so a reader finds a class by its
# name and reads its header as its contract. Fails, naming each file and line, when
#   - a .cpp defines a class or struct with a base class, or holds Q_OBJECT;
#   - a header defines a second class or struct with a base class, or holds a second Q_OBJECT.
# Only definitions and Q_OBJECT at the start of a line count, so comments naming them do not.
# Classes without a base (plain data, a source file's own helper) may stay where they are used.
#
# The allow list names the classes that may stay in a source file, one a line:
#
#   <file under the root> <class as written> -- <why it is not a class of its own>
#
# Lines starting with # and blank lines are skipped. An entry without a reason, in another form,
# or matching no class fails the check too, so the list cannot outlive what it excuses. A base
# written on the line after the class name is read too; "enum class" is no class.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/allowlist.cmake)
check_inputs(checkuiclasses)

# The allow list, as "<file> <class>" keys.
set(form "^([^ \t]+)[ \t]+([A-Za-z_][A-Za-z_0-9:]*)[ \t]+--[ \t]+[^ \t]")
allow_list_entries(entries violations "${form}" "<file> <class> -- <reason>" "ui class allow list")
set(allowed "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "${form}" matched "${entry}")
  list(APPEND allowed "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
endforeach()
set(used "")

file(GLOB_RECURSE files RELATIVE "${SOURCE_ROOT}"
  "${SOURCE_ROOT}/src/ui/*.h" "${SOURCE_ROOT}/src/ui/*.hpp"
  "${SOURCE_ROOT}/src/ui/*.cpp" "${SOURCE_ROOT}/src/ui/*.cc")
list(SORT files)

# A class or struct definition with a base, at the start of a line (after the newline the text
# is searched from); group 3 is its name, possibly qualified (Owner::Part).
set(name "[A-Za-z_][A-Za-z_0-9]*(::[A-Za-z_][A-Za-z_0-9]*)*")
set(derived "\n([ \t]*(class|struct)[ \t\r\n]+(${name})([ \t\r\n]+final)?[ \t\r\n]*:[^:])")

# The line number of offset `at` in `text`, counting from `first`.
function(line_at text at first out)
  string(SUBSTRING "${text}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks count)
  math(EXPR line "${first} + ${count}")
  set(${out} ${line} PARENT_SCOPE)
endfunction()

set(classCount 0)
foreach(file IN LISTS files)
  file(READ "${SOURCE_ROOT}/${file}" content)
  set(isSource FALSE)
  if(file MATCHES "\\.(cpp|cc)$")
    set(isSource TRUE)
  endif()

  # Classes with a base. The text starts with a newline so the first line is searched too.
  set(rest "\n${content}")
  set(line 0)
  set(seen 0)
  while(rest MATCHES "${derived}")
    set(hit "${CMAKE_MATCH_1}")
    set(class "${CMAKE_MATCH_3}")
    string(FIND "${rest}" "\n${hit}" at)
    math(EXPR at "${at} + 1")
    line_at("${rest}" ${at} ${line} line)
    string(SUBSTRING "${rest}" ${at} -1 rest)
    math(EXPR seen "${seen} + 1")
    math(EXPR classCount "${classCount} + 1")
    if(isSource)
      if("${file} ${class}" IN_LIST allowed)
        list(APPEND used "${file} ${class}")
      else()
        message(NOTICE "ui class: ${file}:${line}: ${class} is defined in a source file")
        math(EXPR violations "${violations} + 1")
      endif()
    elseif(seen GREATER 1)
      message(NOTICE "ui class: ${file}:${line}: ${class} is a second class with a base in one header")
      math(EXPR violations "${violations} + 1")
    endif()
  endwhile()

  # Q_OBJECT, as written at the start of a line: none in a source file, one per header.
  set(rest "\n${content}")
  set(line 0)
  set(seen 0)
  while(rest MATCHES "\n([ \t]*Q_OBJECT)")
    string(FIND "${rest}" "\n${CMAKE_MATCH_1}" at)
    math(EXPR at "${at} + 1")
    line_at("${rest}" ${at} ${line} line)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    math(EXPR seen "${seen} + 1")
    if(isSource)
      message(NOTICE "ui class: ${file}:${line}: Q_OBJECT in a source file")
      math(EXPR violations "${violations} + 1")
    elseif(seen GREATER 1)
      message(NOTICE "ui class: ${file}:${line}: a second Q_OBJECT in one header")
      math(EXPR violations "${violations} + 1")
    endif()
  endwhile()
endforeach()

foreach(key IN LISTS allowed)
  if(NOT key IN_LIST used)
    message(NOTICE "ui class allow list: '${key}' matches no class")
    math(EXPR violations "${violations} + 1")
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} class(es) out of their own file or allow-list fault(s)")
endif()
list(LENGTH files count)
list(LENGTH allowed excused)
message(STATUS "checked ${count} files under src/ui (${classCount} classes with a base): each in its own "
               "file but the ${excused} allowed")
