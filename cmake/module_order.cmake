# The back end's folders in the order they may use one another: run as a test with
#   cmake -DSOURCE_DIR=<checkout> "-DMODULES=<OSTREL_MODULES>" -P cmake/module_order.cmake
# It fails on a word of the list that names no folder of src/, a folder of src/ the list leaves
# out, and an #include of a folder that comes later in the list than the including file's own.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT MODULES)
  message(FATAL_ERROR "module_order.cmake needs SOURCE_DIR and MODULES")
endif()

set(faults)
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/src/${folder} AND NOT folder IN_LIST MODULES)
    list(APPEND faults "src/${folder} is not in OSTREL_MODULES")
  endif()
endforeach()

set(index 0)
foreach(module IN LISTS MODULES)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${module})
    list(APPEND faults "OSTREL_MODULES names ${module}, which is no folder of src/")
  endif()
  set(position_${module} ${index})
  math(EXPR index "${index} + 1")
endforeach()

foreach(module IN LISTS MODULES)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${module})
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/${module}/*.cpp ${SOURCE_DIR}/src/${module}/*.hpp ${SOURCE_DIR}/src/${module}/*.h)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z0-9_]+)/.*" "\\1" used "${line}")
      if(DEFINED position_${used} AND position_${used} GREATER position_${module})
        string(STRIP "${line}" line)
        list(APPEND faults "${file} (${module}) includes ${used}, which comes after it: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The folders break their order in OSTREL_MODULES:\n  ${text}")
endif()
