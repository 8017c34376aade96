# cmake -DFIXTURE=headerfixture -DCMAKE_DIR=<cmake/> -DBUILD_DIR=<scratch> -DGENERATOR=Ninja
#       -DCXX=<compiler> -P checkheaders_selftest.cmake
#
# Builds the fixture library with the header check and passes only when the build fails on the
# planted header (kit/leaning.h uses QString without including it) and on nothing else: the
# library itself and the check of its whole header still compile.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${BUILD_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${BUILD_DIR} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DQUORLIN_CMAKE_DIR=${CMAKE_DIR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fixture did not configure:\n${output}")
endif()

# Every step that can run, runs: the whole header's check must pass beside the failing one.
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -- -k 0
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the header check passed a header that does not compile on its own:\n${output}")
endif()

string(REGEX MATCHALL "FAILED: [^\n]*" failed "${output}")
list(LENGTH failed count)
if(NOT count EQUAL 1 OR NOT failed MATCHES "kit_leaning_h")
  message(FATAL_ERROR "the build should fail on kit/leaning.h's check alone:\n${output}")
endif()
if(NOT output MATCHES "QString")
  message(FATAL_ERROR "the failure does not name what the header lacks:\n${output}")
endif()
file(GLOB_RECURSE objects ${BUILD_DIR}/*.o)
if(NOT objects MATCHES "whole.cpp.o" OR NOT objects MATCHES "kit_whole_h.cpp.o")
  message(FATAL_ERROR "the library or its whole header's check did not build:\n${output}")
endif()
message(STATUS "the header check caught the planted header and nothing else")
