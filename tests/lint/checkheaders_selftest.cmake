# cmake -DFIXTURE=headerfixture -DCMAKE_DIR=<cmake/> -DBUILD_DIR=<scratch> -DGENERATOR=Ninja
#       -DCXX=<compiler> -P checkheaders_selftest.cmake
#
# Builds the fixture library with the header check and passes only when the build fails on the
# planted headers (kit/leaning.h, kit/lateinclude.h, kit/lategreeting.h and kit/usesunlisted.h
# each lean on an include that comes too late or not at all) and on nothing else: the library
# itself and the one source that checks its whole headers, whole.h and then greetingtwice.h,
# started from a precompiled QString, still compile.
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
foreach(planted kit_leaning_h kit_lateinclude_h kit_lategreeting_h kit_usesunlisted_h)
  if(NOT count EQUAL 4 OR NOT failed MATCHES "${planted}")
    message(FATAL_ERROR "the build should fail on the planted headers' checks alone:\n${output}")
  endif()
endforeach()
if(NOT output MATCHES "QString")
  message(FATAL_ERROR "the failure does not name what the header lacks:\n${output}")
endif()
if(output MATCHES "gch: not used because")
  message(FATAL_ERROR "a check did not use the precompiled header made for it:\n${output}")
endif()
file(GLOB_RECURSE objects ${BUILD_DIR}/*.o)
if(NOT objects MATCHES "whole.cpp.o"
   OR NOT objects MATCHES "kit_headers_Strings.dir/[^;]*/kit_whole_h__kit_greetingtwice_h.cpp.o")
  message(FATAL_ERROR "the library or its whole headers' check did not build:\n${output}")
endif()
message(STATUS "the header check caught the planted headers and nothing else")
