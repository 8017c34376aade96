# cmake -DPROGRAMS=<file naming one program per line> [-DEXPECT_ONLY=<program>] -P checklinkage.cmake
#
# Reads each program's needed libraries (readelf -d) and fails when one of them is LibTorch
# (libtorch, libtorch_cpu, libc10 and the like) or oneDNN (libdnnl), naming the program and the
# library. With EXPECT_ONLY, the checker's self-test: it passes only when exactly that program is
# reported and every other one is clean.
cmake_minimum_required(VERSION 3.25)

find_program(READELF readelf REQUIRED)
file(STRINGS "${PROGRAMS}" programs)
if(NOT programs)
  message(FATAL_ERROR "no programs listed in ${PROGRAMS}")
endif()

set(offenders "")
set(report "")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${READELF} -d "${program}"
    RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE dynamic)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${program} failed: ${dynamic}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" library "${entry}")
    if(library MATCHES "^lib(torch|torch_cpu|torch_global_deps|c10|dnnl|mkldnn)[._-]")
      list(APPEND offenders "${program}")
      string(APPEND report "\n  ${program} needs ${library}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES offenders)

if(DEFINED EXPECT_ONLY)
  if(NOT offenders STREQUAL EXPECT_ONLY)
    message(FATAL_ERROR "expected only ${EXPECT_ONLY} to be reported, got:${report}")
  endif()
  message(STATUS "the checker reported:${report}")
elseif(NOT offenders STREQUAL "")
  message(FATAL_ERROR "programs that must not link LibTorch or oneDNN do:${report}\n"
    "Load models through ModelRunner (the runtime module), or list a test program that needs "
    "LibTorch's own functions in tests/linkage/CMakeLists.txt.")
endif()
