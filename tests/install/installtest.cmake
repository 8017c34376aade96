# cmake -DBUILD_DIR=... -DPROBE=... -DBINDIR=... -DMODULEDIR=... -DBRIDGE=... -DRUNTIME=...
#       -DDATADIR=... -P installtest.cmake
#
# Installs the build into a fresh temporary prefix, checks that the program, the bridge and model
# runtime modules and the desktop entry are in place, runs the installed program on a temporary
# data root until a SIGTERM ends it, and runs the probe from the installed bin folder: it must load
# a tokenizer through the installed bridge and run a model through the installed model runtime
# (never the build tree's). The prefix is removed afterwards, pass or fail.
cmake_minimum_required(VERSION 3.25)

set(base "$ENV{TMPDIR}")
if(base STREQUAL "")
  set(base /tmp)
endif()
string(RANDOM LENGTH 10 suffix)
set(prefix "${base}/quorlin-install-${suffix}")
file(MAKE_DIRECTORY "${prefix}")
file(REAL_PATH "${prefix}" prefix)

set(failures "")
macro(fail reason)
  string(APPEND failures "\n  ${reason}")
endmacro()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE installed OUTPUT_VARIABLE install_output ERROR_VARIABLE install_output)
if(NOT installed EQUAL 0)
  fail("cmake --install failed: ${install_output}")
endif()

set(program "${prefix}/${BINDIR}/quorlin")
set(bridge "${prefix}/${MODULEDIR}/${BRIDGE}")
set(runtime "${prefix}/${MODULEDIR}/${RUNTIME}")
set(desktop "${prefix}/${DATADIR}/applications/quorlin.desktop")
foreach(path IN ITEMS "${program}" "${bridge}" "${runtime}" "${desktop}")
  if(NOT EXISTS "${path}")
    fail("not installed: ${path}")
  endif()
endforeach()

if(failures STREQUAL "")
  # The installed program starts on a data root of its own and keeps running until it is asked
  # to end: SIGTERM after a while must end it cleanly. Every remote address points at a closed
  # port on this machine, so nothing leaves it.
  set(closed "http://127.0.0.1:9")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
      QUORLIN_DATA_ROOT=${prefix}/run QUORLIN_MODELS_DIR=${prefix}/run/models
      QUORLIN_MODEL_MANIFEST_URL=${closed}/manifest.json QUORLIN_BACKEND_URL=${closed}
      QUORLIN_OPENAI_BASE_URL=${closed} QT_QPA_PLATFORM=offscreen
      timeout --preserve-status -s TERM 20 "${program}"
    RESULT_VARIABLE started OUTPUT_VARIABLE start_output ERROR_VARIABLE start_output
    TIMEOUT 120)
  if(NOT started EQUAL 0)
    fail("the installed program did not end cleanly (${started}): ${start_output}")
  elseif(NOT start_output MATCHES "Start-up finished")
    fail("the installed program did not start: ${start_output}")
  endif()

  # The probe lives in the installed bin folder, as the program does, outside the build tree.
  file(COPY "${PROBE}" DESTINATION "${prefix}/${BINDIR}")
  get_filename_component(probe_name "${PROBE}" NAME)
  execute_process(COMMAND "${prefix}/${BINDIR}/${probe_name}"
    RESULT_VARIABLE probed OUTPUT_VARIABLE probe_output ERROR_VARIABLE probe_output
    TIMEOUT 120)
  if(NOT probed EQUAL 0)
    fail("the probe could not load a tokenizer or a model (${probed}): ${probe_output}")
  endif()
  file(REAL_PATH "${bridge}" bridge)
  string(FIND "${probe_output}" "bridge: ${bridge}\n" at)
  if(at EQUAL -1)
    fail("the probe did not use the installed bridge ${bridge}: ${probe_output}")
  endif()
  if(NOT probe_output MATCHES "ids: 0 [0-9 ]+ 2")
    fail("unexpected encoding: ${probe_output}")
  endif()
  file(REAL_PATH "${runtime}" runtime)
  string(FIND "${probe_output}" "runtime: ${runtime}\n" at)
  if(at EQUAL -1)
    fail("the probe did not use the installed model runtime ${runtime}: ${probe_output}")
  endif()
  if(NOT probe_output MATCHES "embedding: 1024 values")
    fail("unexpected model output: ${probe_output}")
  endif()
endif()

file(REMOVE_RECURSE "${prefix}")
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "installed layout:${failures}")
endif()
message(STATUS "installed program, tokenizer bridge and model runtime work from ${prefix}")
