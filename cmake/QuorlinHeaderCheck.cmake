# quorlin_check_headers(<include root>)
# Call at the end of <include root>'s CMakeLists.txt. Every header among the sources of the
# libraries built there must compile on its own, as the only line of a source: a header that leans
# on what an earlier include brought in compiles inside a unity batch and breaks the build without
# one (QUORLIN_UNITY_BUILD=OFF) or in its next includer. Each library <lib> gets object libraries
# <lib>_headers* of one-line sources, part of the default build, so such a header fails the build
# and names itself. The sources include the header by its path below <include root>, as its
# users do.
#
# Most of such a source's time goes to parsing a few heavy Qt headers, so a check may start from
# a precompiled copy of one of them (an "anchor", QUORLIN_HEADER_CHECK_ANCHORS) where that cannot
# hide a missing include. The header's leading includes (those before anything else in it) are
# read from the files. A header gets an anchor only when
#   1. the anchor is among the system headers its leading includes bring in, directly or through
#      our headers' own includes (outside any #if), so by the time its first declaration is read
#      the anchor is there anyway, with or without the precompiled copy; and
#   2. each of our headers among its leading includes is checked here too (a header of a library
#      built below <include root>): one that is not whole would otherwise pass unnoticed, since the
#      anchor came before it.
# A header that leans on something fails its own check (the fault is in its text or in a leading
# include, which is checked in turn), so the check proves what it did without the anchors.
# A library whose definitions differ from the anchors' (LibTorch's ABI macro) sets its target
# property QUORLIN_HEADER_CHECK_ANCHORS to OFF.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/QuorlinTargets.cmake)

# NAME=HEADER,...: the most expensive first; a header takes the first whose headers it all reaches.
set(QUORLIN_HEADER_CHECK_ANCHORS
  Widgets=QWidget
  Buttons=QAbstractButton
  Objects=QObject
  Records=QString,QDateTime,QVariantMap
  Strings=QString)
option(QUORLIN_HEADER_CHECK_PCH "Start header checks from precompiled anchors" ON)

function(quorlin_check_headers include_root)
  quorlin_targets_below(${CMAKE_CURRENT_SOURCE_DIR} targets)
  set(libraries)
  set(checked)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|MODULE|SHARED)_LIBRARY$")
      continue()
    endif()
    _quorlin_library_headers(${target} headers)
    if(headers)
      list(APPEND libraries ${target})
      set(headers_of_${target} ${headers})
      list(APPEND checked ${headers})
    endif()
  endforeach()
  foreach(target IN LISTS libraries)
    _quorlin_check_target_headers(${target} ${include_root} "${headers_of_${target}}" "${checked}")
  endforeach()
endfunction()

# The absolute paths of the headers among <target>'s sources.
function(_quorlin_library_headers target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(headers)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE header)
      list(APPEND headers ${header})
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# Where #include "<name>" (or <name>, when it is one of ours) in <header> leads, as the compiler
# looks: beside the header first, then below <include root>; empty when neither has it.
function(_quorlin_resolve_include header name include_root out)
  cmake_path(GET header PARENT_PATH folder)
  set(found "")
  if(EXISTS ${folder}/${name} AND NOT IS_DIRECTORY ${folder}/${name})
    cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE found)
  elseif(EXISTS ${include_root}/${name} AND NOT IS_DIRECTORY ${include_root}/${name})
    cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${include_root} NORMALIZE OUTPUT_VARIABLE found)
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Reads <header>'s includes once. <prefix>_LEADING_SYSTEM / _LEADING_OURS / _LEADING_UNKNOWN: the
# leading includes (before the first line that is not an include, #pragma once, a // comment or
# blank); <prefix>_SYSTEM / _OURS: every include outside #if blocks. Ours are absolute paths.
function(_quorlin_read_includes header include_root prefix)
  # One list element per line; what would split or join elements is of no use here.
  file(READ ${header} text)
  string(REGEX REPLACE "[][;\\]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(leading ON)
  set(depth 0)
  foreach(kind LEADING_SYSTEM LEADING_OURS LEADING_UNKNOWN SYSTEM OURS)
    set(${kind})
  endforeach()
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      set(bracket "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      set(ours "")
      if(bracket STREQUAL "\"" OR EXISTS ${include_root}/${name})
        _quorlin_resolve_include(${header} ${name} ${include_root} ours)
      endif()
      if(depth EQUAL 0)
        if(ours)
          list(APPEND OURS ${ours})
        elseif(bracket STREQUAL "<")
          list(APPEND SYSTEM ${name})
        endif()
      endif()
      if(leading)
        if(ours)
          list(APPEND LEADING_OURS ${ours})
        elseif(bracket STREQUAL "<")
          list(APPEND LEADING_SYSTEM ${name})
        else()
          list(APPEND LEADING_UNKNOWN ${name})
        endif()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*if")
      math(EXPR depth "${depth} + 1")
      set(leading OFF)
    elseif(line MATCHES "^[ \t]*#[ \t]*endif")
      math(EXPR depth "${depth} - 1")
    elseif(NOT line MATCHES "^[ \t]*(#[ \t]*pragma[ \t]+once[ \t]*|//.*)?$")
      set(leading OFF)
    endif()
  endforeach()
  foreach(kind LEADING_SYSTEM LEADING_OURS LEADING_UNKNOWN SYSTEM OURS)
    set(${prefix}_${kind} ${${kind}} PARENT_SCOPE)
  endforeach()
endfunction()

# What including <header> brings in through our headers (outside #if blocks): <out>_SYSTEM, the
# system headers by name as written, and <out>_OURS, our headers. Remembered per header for the
# whole configure run.
function(_quorlin_header_closure header include_root out)
  string(MAKE_C_IDENTIFIER "${header}" key)
  get_property(known GLOBAL PROPERTY QUORLIN_HEADER_SYSTEM_${key} SET)
  if(NOT known)
    # Set before the walk, so that headers that include each other end it.
    set_property(GLOBAL PROPERTY QUORLIN_HEADER_SYSTEM_${key} "")
    set_property(GLOBAL PROPERTY QUORLIN_HEADER_OURS_${key} "")
    _quorlin_read_includes(${header} ${include_root} found)
    set(system ${found_SYSTEM})
    set(ours ${found_OURS})
    foreach(included IN LISTS found_OURS)
      _quorlin_header_closure(${included} ${include_root} more)
      list(APPEND system ${more_SYSTEM})
      list(APPEND ours ${more_OURS})
    endforeach()
    list(REMOVE_DUPLICATES system)
    list(REMOVE_DUPLICATES ours)
    set_property(GLOBAL PROPERTY QUORLIN_HEADER_SYSTEM_${key} "${system}")
    set_property(GLOBAL PROPERTY QUORLIN_HEADER_OURS_${key} "${ours}")
  endif()
  get_property(system GLOBAL PROPERTY QUORLIN_HEADER_SYSTEM_${key})
  get_property(ours GLOBAL PROPERTY QUORLIN_HEADER_OURS_${key})
  set(${out}_SYSTEM ${system} PARENT_SCOPE)
  set(${out}_OURS ${ours} PARENT_SCOPE)
endfunction()

# What <header>'s leading includes bring in: <out>_SYSTEM and <out>_OURS as above, and
# <out>_SOUND, whether each of our headers among them is checked here (rule 2 at the top) and
# none is unknown. Only then may anything come before the header in its check.
function(_quorlin_leading_closure header include_root checked out)
  _quorlin_read_includes(${header} ${include_root} found)
  set(sound ON)
  if(found_LEADING_UNKNOWN)
    set(sound OFF)
  endif()
  set(system ${found_LEADING_SYSTEM})
  set(ours ${found_LEADING_OURS})
  foreach(included IN LISTS found_LEADING_OURS)
    if(NOT included IN_LIST checked)
      set(sound OFF)
    endif()
    _quorlin_header_closure(${included} ${include_root} more)
    list(APPEND system ${more_SYSTEM})
    list(APPEND ours ${more_OURS})
  endforeach()
  set(${out}_SYSTEM ${system} PARENT_SCOPE)
  set(${out}_OURS ${ours} PARENT_SCOPE)
  set(${out}_SOUND ${sound} PARENT_SCOPE)
endfunction()

# The first anchor (NAME=HEADER,...) whose headers <system> all holds, or empty.
function(_quorlin_pick_anchor system out)
  set(${out} "" PARENT_SCOPE)
  if(NOT QUORLIN_HEADER_CHECK_PCH)
    return()
  endif()
  foreach(anchor IN LISTS QUORLIN_HEADER_CHECK_ANCHORS)
    string(REGEX REPLACE "^[^=]*=" "" headers "${anchor}")
    string(REPLACE "," ";" headers "${headers}")
    set(held ON)
    foreach(header IN LISTS headers)
      if(NOT header IN_LIST system)
        set(held OFF)
        break()
      endif()
    endforeach()
    if(held)
      set(${out} ${anchor} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The object library that precompiles <anchor>'s headers for the checks. A check uses it only
# when its own definitions include those it was made with (-Winvalid-pch warns otherwise), so it
# takes Qt Core's alone, which every check that reaches an anchor has, and the include folders of
# the first library whose headers need it, where the headers are found.
function(_quorlin_header_check_anchor_target anchor library out)
  string(REGEX MATCH "^[^=]*" label "${anchor}")
  string(REGEX REPLACE "^[^=]*=" "" headers "${anchor}")
  string(REGEX REPLACE "([^,]+)" "<\\1>" headers "${headers}")
  string(REPLACE "," ";" headers "${headers}")
  set(name quorlin_header_check_pch_${label})
  if(NOT TARGET ${name})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Precompiles ${headers} for the header checks.\n")
    add_library(${name} OBJECT ${source})
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_link_libraries(${name} PRIVATE Qt6::Core)
    target_compile_options(${name} PRIVATE -O0)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# The library's own include folders, definitions and options, those of its private dependencies
# too: the check is about the header's includes, not about which of its library's dependencies
# are public. -pthread aside: it only defines _REENTRANT, which a precompiled anchor would have
# to agree on, and none of our headers reads it. Nothing is linked from these objects: no batches
# (they would hide the fault), no moc, and no optimiser (parsing is the check; code generation
# would only cost time).
function(_quorlin_header_check_options check library)
  target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
  target_compile_options(${check} PRIVATE
    $<FILTER:$<TARGET_PROPERTY:${library},COMPILE_OPTIONS>,EXCLUDE,^-pthread$> -O0)
  set_target_properties(${check} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
endfunction()

# <target>'s checks. A source may check a chain of headers, each a leading include of the next
# (directly or through our headers): the next one's check sees nothing its own leading includes
# would not have brought in before its first declaration, so each is proven as if alone. The
# headers of a chain share an anchor, and each has only checked headers among its leading includes.
function(_quorlin_check_target_headers target include_root headers checked)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(anchors_allowed ${target} QUORLIN_HEADER_CHECK_ANCHORS)
  if(anchors_allowed STREQUAL "anchors_allowed-NOTFOUND")
    set(anchors_allowed ON)
  endif()
  set(groups)
  set(index 0)
  foreach(header IN LISTS headers)
    _quorlin_leading_closure(${header} ${include_root} "${checked}" leading)
    set(anchor "")
    if(leading_SOUND AND anchors_allowed)
      _quorlin_pick_anchor("${leading_SYSTEM}" anchor)
    endif()
    set(group none)
    if(anchor)
      string(REGEX MATCH "^[^=]*" group "${anchor}")
    endif()
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(anchor_of_${group} ${anchor})
      set(members_of_${group})
    endif()
    list(APPEND members_of_${group} ${index})
    set(header_${index} ${header})
    set(sound_${index} ${leading_SOUND})
    set(leading_ours_${index} ${leading_OURS})
    set(next_${index} "")
    set(has_previous_${index} OFF)
    math(EXPR index "${index} + 1")
  endforeach()

  foreach(group IN LISTS groups)
    # Each header goes before the first one of its group that has none before it yet and reaches
    # it through its leading includes.
    foreach(i IN LISTS members_of_${group})
      if(NOT sound_${i})
        continue()
      endif()
      foreach(j IN LISTS members_of_${group})
        if(NOT sound_${j} OR has_previous_${j} OR NOT header_${i} IN_LIST leading_ours_${j})
          continue()
        endif()
        # Headers that include each other would close a ring with no first source.
        set(k ${j})
        while(NOT k STREQUAL "" AND NOT k EQUAL i)
          set(k "${next_${k}}")
        endwhile()
        if(k STREQUAL "")
          set(next_${i} ${j})
          set(has_previous_${j} ON)
          break()
        endif()
      endforeach()
    endforeach()

    set(check_sources)
    foreach(i IN LISTS members_of_${group})
      if(has_previous_${i})
        continue()
      endif()
      set(content "")
      set(stems)
      set(k ${i})
      while(NOT k STREQUAL "")
        cmake_path(RELATIVE_PATH header_${k} BASE_DIRECTORY ${include_root} OUTPUT_VARIABLE included)
        string(MAKE_C_IDENTIFIER "${included}" stem)
        string(APPEND content "#include \"${included}\"\n")
        list(APPEND stems ${stem})
        set(k "${next_${k}}")
      endwhile()
      list(JOIN stems "__" name)
      set(check_source ${binary_dir}/${target}_headers/${name}.cpp)
      # Written only when it differs, so a new configure does not rebuild every check.
      file(CONFIGURE OUTPUT ${check_source} CONTENT "${content}" @ONLY)
      list(APPEND check_sources ${check_source})
    endforeach()

    set(check ${target}_headers)
    set(anchor ${anchor_of_${group}})
    if(anchor)
      string(APPEND check _${group})
    endif()
    add_library(${check} OBJECT ${check_sources})
    target_include_directories(${check} PRIVATE ${include_root})
    _quorlin_header_check_options(${check} ${target})
    if(anchor)
      _quorlin_header_check_anchor_target(${anchor} ${target} pch)
      target_precompile_headers(${check} REUSE_FROM ${pch})
    endif()
  endforeach()
endfunction()
