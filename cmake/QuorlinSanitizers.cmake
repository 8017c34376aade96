# QUORLIN_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer;
# any undefined behaviour ends the program, so the test that reaches it fails. Use its own build
# folder (the flags change every object):
#   cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLIN_SANITIZE=ON
include(${CMAKE_CURRENT_LIST_DIR}/QuorlinTargets.cmake)

option(QUORLIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(QUORLIN_SANITIZE)
  # float-cast-overflow is not part of "undefined" in GCC; a cast of an out-of-range double is
  # exactly the kind of input fault the parsers must catch first.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Code that must know it runs two to three times slower (a test's time bound) asks this.
  add_compile_definitions(QUORLIN_SANITIZED)
  # GCC 12 warns of reads outside QByteArray's one-byte shared empty buffer on paths that the
  # instrumentation keeps but the length checks before them exclude; the plain build still warns.
  # Likewise it takes a std::optional<QString> assigned after its declaration for one read
  # uninitialised (the tests' storage::Source values), on paths the instrumentation adds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-array-bounds -Wno-maybe-uninitialized)
  endif()
endif()

# Call once every target exists. The vptr check looks up the type information of every
# polymorphic class it meets, and LibTorch does not export it for some of its own
# (c10::DynamicType): the check is switched off in the sources that include LibTorch's headers,
# and only there. Every test program gets the sanitizers' defaults (tests/support).
function(quorlin_sanitize_targets)
  if(NOT QUORLIN_SANITIZE)
    return()
  endif()
  quorlin_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "^tests_")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sanitizerdefaults.cpp)
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      if(NOT path MATCHES "\\.(cpp|cc)$" OR NOT EXISTS ${path})
        continue()
      endif()
      file(STRINGS ${path} torch_includes REGEX "^#include <(torch|ATen|c10)/")
      if(torch_includes)
        set_property(SOURCE ${path} DIRECTORY ${folder} APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize=vptr)
      endif()
    endforeach()
  endforeach()
endfunction()
