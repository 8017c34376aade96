# quorlin_add_test_suites(<target> [TIMEOUT <seconds>] [ENVIRONMENT <var=value>...])
# Registers one CTest test per GoogleTest suite of <target>, named "<target>.<suite>" and run as
# "--gtest_filter=<suite>.*". A process per suite, not per case: a Qt program's start (platform,
# fonts, keyring) costs more than most of its cases, and a suite's cases share one fixture type
# anyway. The names come from the suites alone, so they stay the same from build to build.
# The list is written after each link (the program is asked for its tests) and read by CTest.
set(QUORLIN_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QuorlinListSuites.cmake)

function(quorlin_add_test_suites target)
  cmake_parse_arguments(S "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 900)
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  # Environment entries hold '=' and maybe ';': passed on as one '|'-separated argument.
  string(JOIN "|" environment ${S_ENVIRONMENT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "PROGRAM=$<TARGET_FILE:${target}>"
      -D "TARGET=${target}"
      -D "OUTPUT=${list_file}"
      -D "TIMEOUT=${S_TIMEOUT}"
      -D "ENVIRONMENT=${environment}"
      -P ${QUORLIN_LIST_SUITES_SCRIPT}
    BYPRODUCTS ${list_file}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
