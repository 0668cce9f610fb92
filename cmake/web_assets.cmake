# The page is built with Vite into the build folder and packed into the executable. The web build
# reruns whenever a file of the page changes.
set(OSTREL_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(OSTREL_WEB_DIST ${PROJECT_BINARY_DIR}/web-dist)
file(GLOB_RECURSE OSTREL_WEB_SOURCES CONFIGURE_DEPENDS
  ${OSTREL_WEB_DIR}/src/*
  ${OSTREL_WEB_DIR}/manual/*
  ${OSTREL_WEB_DIR}/licences/*
  ${OSTREL_WEB_DIR}/public/*)
list(APPEND OSTREL_WEB_SOURCES
  ${OSTREL_WEB_DIR}/index.html ${OSTREL_WEB_DIR}/package.json ${OSTREL_WEB_DIR}/vite.config.ts)
list(FILTER OSTREL_WEB_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")

add_executable(embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE ZLIB::ZLIB OpenSSL::Crypto)

# The regular faces of the export fonts are served to the page at /fonts/, the same bytes the
# exports embed (bundled/fonts/, filled by scripts/setup).
set(OSTREL_PAGE_FONT_FILES
  ${PROJECT_SOURCE_DIR}/bundled/fonts/LiberationSans-Regular.ttf
  ${PROJECT_SOURCE_DIR}/bundled/fonts/OpenDyslexic-Regular.otf
  ${PROJECT_SOURCE_DIR}/bundled/fonts/Atkinson-Regular.ttf
  ${PROJECT_SOURCE_DIR}/bundled/fonts/Lexend-Regular.ttf)

add_custom_command(
  OUTPUT ${OSTREL_WEB_DIST}/index.html
  COMMAND ${CMAKE_COMMAND} -E echo "building the page"
  COMMAND npx --no-install vite build --logLevel warn --outDir ${OSTREL_WEB_DIST} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E copy ${OSTREL_PAGE_FONT_FILES} ${OSTREL_WEB_DIST}/fonts/
  WORKING_DIRECTORY ${OSTREL_WEB_DIR}
  DEPENDS ${OSTREL_WEB_SOURCES} ${OSTREL_PAGE_FONT_FILES}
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
