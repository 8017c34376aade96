# quorlin_check_headers(<include root>)
# Call at the end of <include root>'s CMakeLists.txt. Every header among the sources of the
# libraries built there must compile on its own, as the only line of a source: a header that leans
# on what an earlier include brought in compiles inside a unity batch and breaks the build without
# one (QUORLIN_UNITY_BUILD=OFF) or in its next includer. Each library <lib> gets an object library
# <lib>_headers of one-line sources, part of the default build, so such a header fails the build
# and names itself. The sources include the header by its path below <include root>, as its
# users do.
include(${CMAKE_CURRENT_LIST_DIR}/QuorlinTargets.cmake)

function(quorlin_check_headers include_root)
  quorlin_targets_below(${CMAKE_CURRENT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|MODULE|SHARED)_LIBRARY$")
      quorlin_check_target_headers(${target} ${include_root})
    endif()
  endforeach()
endfunction()

function(quorlin_check_target_headers target include_root)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(check_sources)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE header)
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${include_root} OUTPUT_VARIABLE included)
    string(MAKE_C_IDENTIFIER "${included}" stem)
    set(check_source ${binary_dir}/${target}_headers/${stem}.cpp)
    # Written only when it differs, so a new configure does not rebuild every check.
    file(CONFIGURE OUTPUT ${check_source} CONTENT "#include \"${included}\"\n" @ONLY)
    list(APPEND check_sources ${check_source})
  endforeach()
  if(NOT check_sources)
    return()
  endif()
  add_library(${target}_headers OBJECT ${check_sources})
  # The library's own include folders, definitions and options, those of its private
  # dependencies too: the check is about the header's includes, not about which of its library's
  # dependencies are public.
  target_include_directories(${target}_headers PRIVATE ${include_root}
    $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target}_headers PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${target}_headers PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS> -O0)
  # Nothing is linked from these objects: no batches (they would hide the fault), no moc, and no
  # optimiser (parsing is the check; code generation would only cost time).
  set_target_properties(${target}_headers PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
endfunction()
