# The compile cache: every C and C++ compile goes through ccache when it is installed (scripts/setup
# installs it). The cache is shared by every checkout on the machine, so a clean clone of a commit
# that was built elsewhere here (CI's) compiles almost nothing: paths under the checkout are made
# relative before hashing (CCACHE_BASEDIR), and the checkout's own path is mapped away in what the
# compiler writes (-ffile-prefix-map), which also keeps the working folder out of the hash of a
# compile with debug information. Configure with -DOSTREL_COMPILE_CACHE=OFF to compile without it.

option(OSTREL_COMPILE_CACHE "Compile through ccache when it is installed" ON)
find_program(OSTREL_CCACHE_PROGRAM ccache)

# Where the cache lives: CCACHE_DIR when the environment names one, else ~/.cache/ccache.
if(DEFINED ENV{CCACHE_DIR})
  set(OSTREL_CCACHE_DIR $ENV{CCACHE_DIR})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(OSTREL_CCACHE_DIR $ENV{XDG_CACHE_HOME}/ccache)
else()
  set(OSTREL_CCACHE_DIR $ENV{HOME}/.cache/ccache)
endif()

# The tree is about 1,300 objects of a few hundred kilobytes each: 8 GB holds several versions of it.
set(OSTREL_CCACHE_MAX_SIZE 8G)

set(OSTREL_COMPILER_LAUNCHER)
if(OSTREL_COMPILE_CACHE AND OSTREL_CCACHE_PROGRAM)
  set(OSTREL_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_DIR=${OSTREL_CCACHE_DIR}
    CCACHE_MAXSIZE=${OSTREL_CCACHE_MAX_SIZE}
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    ${OSTREL_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${OSTREL_COMPILER_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${OSTREL_COMPILER_LAUNCHER})
  message(STATUS "Compiling through ccache (${OSTREL_CCACHE_DIR})")
endif()

# Relative paths in debug information, file names and __FILE__, whatever folder the checkout is in.
set(OSTREL_FILE_PREFIX_MAP -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
add_compile_options(${OSTREL_FILE_PREFIX_MAP})
