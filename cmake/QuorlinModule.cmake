include(${CMAKE_CURRENT_LIST_DIR}/QuorlinPrecompiledHeaders.cmake)

# quorlin_module(<folder> [NO_PRECOMPILED_HEADERS] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder, named quorlin_<folder>, built from the files its
# CMakeLists.txt lists (one per line, sorted), so that a file's place in a target is visible.
# A dependency is PUBLIC only when one of the folder's headers needs its types. Its sources are
# compiled after the precompiled common headers (QuorlinPrecompiledHeaders.cmake), the widget
# ones only if it uses Qt Widgets itself, unless NO_PRECOMPILED_HEADERS.
function(quorlin_module name)
  cmake_parse_arguments(M "NO_PRECOMPILED_HEADERS" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT M_SOURCES)
    message(FATAL_ERROR "quorlin_module(${name}) lists no SOURCES")
  endif()
  string(REPLACE "/" "_" target_name "quorlin_${name}")
  add_library(${target_name} STATIC ${M_SOURCES})
  target_include_directories(${target_name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target_name} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  if(NOT M_NO_PRECOMPILED_HEADERS)
    if(Qt6::Widgets IN_LIST M_PUBLIC_DEPS OR Qt6::Widgets IN_LIST M_PRIVATE_DEPS)
      quorlin_precompiled_headers(${target_name} widgets)
    else()
      quorlin_precompiled_headers(${target_name} core)
    endif()
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/QuorlinTestSuites.cmake)

# quorlin_test_code(<target> [<precompiled header set>])
# The tests' own code (test programs, their mains and support) is compiled with -O0, after the
# build type's -O2: it runs each case once, and its batches built about a seventh faster than at
# -O1. The libraries under test keep the program's options.
function(quorlin_test_code target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
  if(ARGC GREATER 1)
    quorlin_precompiled_headers(${target} ${ARGV1})
  endif()
endfunction()

# quorlin_test(<folder> [GUI | X11 <suffix>] [STORAGE_CHECK] [NO_PRECOMPILED_HEADERS] SOURCES ... DEPS ...)
# One GoogleTest executable per tested folder (tests_<folder>) from the files listed; each test
# suite becomes its own CTest test (QuorlinTestSuites.cmake). X11 makes a second
# executable of the folder (tests_<folder>_<suffix>) whose main starts a private Xvfb per
# process and runs on the xcb platform. STORAGE_CHECK runs every case of a screens' program with
# the GUI thread kept off storage from its first window on, as the program runs
# (support/storagecheckarming.h). Its sources are test code (quorlin_test_code), compiled
# after the precompiled test headers (the widget ones with GUI or X11) unless
# NO_PRECOMPILED_HEADERS.
function(quorlin_test name)
  cmake_parse_arguments(T "GUI;STORAGE_CHECK;NO_PRECOMPILED_HEADERS" "X11" "SOURCES;DEPS" ${ARGN})
  if(NOT T_SOURCES)
    message(FATAL_ERROR "quorlin_test(${name}) lists no SOURCES")
  endif()
  string(REPLACE "/" "_" target_name "tests_${name}")
  if(T_X11)
    string(APPEND target_name "_${T_X11}")
  endif()
  # For the linkage check (tests/linkage).
  set_property(GLOBAL APPEND PROPERTY QUORLIN_TEST_PROGRAMS ${target_name})
  if(T_STORAGE_CHECK)
    list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/storagecheckeverycase.cpp)
    list(APPEND T_DEPS quorlin_test_support)
  endif()
  add_executable(${target_name} ${T_SOURCES})
  set(header_set tests)
  if(T_GUI OR T_X11)
    set(header_set tests_widgets)
  endif()
  if(T_NO_PRECOMPILED_HEADERS)
    set(header_set "")
  endif()
  quorlin_test_code(${target_name} ${header_set})
  if(T_X11)
    target_link_libraries(${target_name} PRIVATE quorlin_test_main_x11 ${T_DEPS})
    quorlin_add_test_suites(${target_name})
    return()
  endif()
  if(T_GUI)
    target_link_libraries(${target_name} PRIVATE quorlin_test_main_gui)
  else()
    target_link_libraries(${target_name} PRIVATE quorlin_test_main)
  endif()
  target_link_libraries(${target_name} PRIVATE ${T_DEPS} quorlin_test_support)
  quorlin_add_test_suites(${target_name} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
