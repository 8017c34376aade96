# quorlin_module(<folder> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder, named quorlin_<folder>; every .cpp/.h below it is part of it.
function(quorlin_module name)
  cmake_parse_arguments(M "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  string(REPLACE "/" "_" target_name "quorlin_${name}")
  if(NOT sources)
    # A folder with no code yet still names its dependencies, so dependants link the same way.
    add_library(${target_name} INTERFACE)
    target_include_directories(${target_name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target_name} INTERFACE ${M_PUBLIC_DEPS})
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target_name} STATIC ${sources} ${headers})
  target_include_directories(${target_name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target_name} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# quorlin_test(<folder> [GUI] DEPS ...)
# One GoogleTest executable per tested folder (tests_<folder>) from every *_test.cpp in it;
# each test case becomes its own CTest test, so cases run in separate processes.
function(quorlin_test name)
  cmake_parse_arguments(T "GUI" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target_name "tests_${name}")
  add_executable(${target_name} ${sources})
  if(T_GUI)
    target_link_libraries(${target_name} PRIVATE quorlin_test_main_gui)
  else()
    target_link_libraries(${target_name} PRIVATE quorlin_test_main)
  endif()
  target_link_libraries(${target_name} PRIVATE ${T_DEPS} quorlin_test_support)
  gtest_discover_tests(${target_name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
