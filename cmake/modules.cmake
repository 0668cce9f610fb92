add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)

# The tests' own code is compiled with -Og: it runs once per test, and GoogleTest's and the JSON
# library's templates compile in half the time at -Og that they take at -O2. The code under test is
# the libraries', compiled as the program has it.
set(OSTREL_TEST_OPTIMIZATION -Og)

# ostrel_module(<name> [DEPS <targets>...]): the static library ostrel_<name> from every .cpp file
# below the calling folder.
function(ostrel_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    # A folder whose first source is still to come: its dependants link nothing from it yet.
    add_library(ostrel_${name} INTERFACE)
    target_include_directories(ostrel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(ostrel_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(ostrel_${name} STATIC ${sources})
  target_include_directories(ostrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(ostrel_${name} PUBLIC ${ARG_DEPS} PRIVATE ostrel_warnings)
  set_target_properties(ostrel_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# ostrel_tests(<name> [DEPS <targets>...]): the GoogleTest program test_<name> from every .cpp
# file below tests/<name>/, registered with CTest under the label <name>. Tests that drive the
# whole program run its test flavour (ostrel-testing) from OSTREL_BINARY; fixtures are found by
# paths compiled into the tests. (The discovered tests take one environment entry only: the
# discovery splits a list into separate properties.)
function(ostrel_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT OSTREL_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target test_${name})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ostrel_test_support GTest::gtest_main GTest::gmock ostrel_warnings)
  target_compile_options(${target} PRIVATE ${OSTREL_TEST_OPTIMIZATION})
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name}
      ENVIRONMENT "OSTREL_BINARY=${PROJECT_BINARY_DIR}/ostrel-testing")
endfunction()

# ostrel_source_definitions(<target> SOURCES <files>... DEFINITIONS <definitions>...): compile
# definitions for the named sources of <target> only. A definition that holds a path of this checkout
# or of its build folder differs from clone to clone; kept to the files that read it, it leaves the
# rest of the target hitting the compile cache in another folder. Relative source paths are taken
# from the top of the checkout.
function(ostrel_source_definitions target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  set(files)
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${PROJECT_SOURCE_DIR}/${source})
    endif()
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "ostrel_source_definitions(${target}): no file ${source}")
    endif()
    list(APPEND files ${source})
  endforeach()
  set_property(SOURCE ${files} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINITIONS})
endfunction()
