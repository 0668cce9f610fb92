add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)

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
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target test_${name})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ostrel_test_support GTest::gtest_main GTest::gmock ostrel_warnings)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name}
      ENVIRONMENT "OSTREL_BINARY=${PROJECT_BINARY_DIR}/ostrel-testing")
endfunction()
