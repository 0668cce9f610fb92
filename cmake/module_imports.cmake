# Run as a script at build time (cmake -P): writes OUTPUT, a dynamic list for the linker of the
# programs, naming every symbol in the dynamic symbol tables of the MODULES ("|"-separated paths),
# read with NM. A program then exports only those of its symbols that a module binds to: the ones
# a module leaves undefined (the program's own code it calls), and the ones a module defines too
# (inline functions and their static objects, type information), which keep binding to the
# program's one copy as they did when the program exported everything. Names the program does not
# define (the C library's, the toolkit's) are listed too and change nothing.
string(REPLACE "|" ";" module_paths "${MODULES}")
set(names)
foreach(module IN LISTS module_paths)
  execute_process(COMMAND ${NM} -D --no-demangle ${module}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE complaint)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${module}: ${complaint}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    # "<address> <type> <name>[@[@]<version>]", the address blank for an undefined symbol.
    if(line MATCHES "([^ ]+)$")
      string(REGEX REPLACE "@.*$" "" name "${CMAKE_MATCH_1}")
      list(APPEND names "${name}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  \"${name}\";\n")
endforeach()
string(APPEND text "};\n")
# Left alone when unchanged, so that the programs are not linked again for nothing.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
