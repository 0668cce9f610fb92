# The page is built with Vite into the build folder and packed into the executable. The web build
# reruns whenever a file of the page changes.
set(OSTREL_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(OSTREL_WEB_DIST ${PROJECT_BINARY_DIR}/web-dist)
file(GLOB_RECURSE OSTREL_WEB_SOURCES CONFIGURE_DEPENDS
  ${OSTREL_WEB_DIR}/src/*
  ${OSTREL_WEB_DIR}/public/*)
list(APPEND OSTREL_WEB_SOURCES
  ${OSTREL_WEB_DIR}/index.html ${OSTREL_WEB_DIR}/package.json ${OSTREL_WEB_DIR}/vite.config.ts)
list(FILTER OSTREL_WEB_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")

add_executable(embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE ZLIB::ZLIB)

add_custom_command(
  OUTPUT ${OSTREL_WEB_DIST}/index.html
  COMMAND ${CMAKE_COMMAND} -E echo "building the page"
  COMMAND npx --no-install vite build --logLevel warn --outDir ${OSTREL_WEB_DIST} --emptyOutDir
  WORKING_DIRECTORY ${OSTREL_WEB_DIR}
  DEPENDS ${OSTREL_WEB_SOURCES}
  VERBATIM)

add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/web_assets.bin ${PROJECT_BINARY_DIR}/web_assets_table.cpp
  COMMAND embed_assets ${OSTREL_WEB_DIST} ${PROJECT_BINARY_DIR}/web_assets.bin ${PROJECT_BINARY_DIR}/web_assets_table.cpp
  DEPENDS embed_assets ${OSTREL_WEB_DIST}/index.html
  VERBATIM)

add_library(ostrel_web_assets STATIC ${PROJECT_BINARY_DIR}/web_assets_table.cpp)
target_include_directories(ostrel_web_assets PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_source_files_properties(${PROJECT_BINARY_DIR}/web_assets_table.cpp PROPERTIES
  OBJECT_DEPENDS ${PROJECT_BINARY_DIR}/web_assets.bin)
