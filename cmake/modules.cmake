add_library(ostrel_warnings INTERFACE)
target_compile_options(ostrel_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)

# The tests' own code is compiled with -Og: it runs once per test, and GoogleTest's and the JSON
# library's templates compile in half the time at -Og that they take at -O2. The code under test is
# the libraries', compiled as the program has it.
set(OSTREL_TEST_OPTIMIZATION -Og)

# A test program's files are compiled eight to a translation unit (a unity build): GoogleTest's
# and the JSON library's templates are then instantiated once for eight files instead of eight times,
# which takes a third of the time. The files of one folder therefore share one namespace: two helpers
# of the same name in two files clash. The files below are compiled on their own, each because a
# helper or a using-declaration of its own clashes with another file of its folder; a new clash is
# better mended by naming the helper for what it does, or by moving it into a shared header.
option(OSTREL_TEST_UNITY "Compile each test program's files eight to a translation unit" ON)
option(OSTREL_SOURCE_UNITY "Compile each library's files eight to a translation unit" ON)
# The library files whose helpers clash with a neighbour's, compiled on their own (see above).
set(OSTREL_SOURCES_COMPILED_ALONE
  src/app/run_app.cpp
  src/app/session_restore.cpp
  src/app/setup_app.cpp
  src/app/single_instance.cpp
  src/app/startup_cleanup.cpp
  src/app/startup_indexing.cpp
  src/chat_history/chat_message_row.cpp
  src/chat_history/history_for_model.cpp
  src/chat_tools/edit_input.cpp
  src/chat_tools/editing_tool_definitions.cpp
  src/chat_tools/prompt_input.cpp
  src/chat_tools/reading_tool_definitions.cpp
  src/chat_tools/record_reader.cpp
  src/chat_turn/chat_turn_loop.cpp
  src/chat_turn/chat_turn_setup.cpp
  src/chat_turn/request_fitting.cpp
  src/commands/file_moves.cpp
  src/ostrels/batch/batch_steps.cpp
  src/commands/ostrel_rename.cpp
  src/convert/import/import_conversion.cpp
  src/convert/odt/odt_markdown_walk.cpp
  src/convert/staging/import_staging.cpp
  src/doc_templates/files.cpp
  src/doc_templates/library.cpp
  src/doc_templates/lifecycle_names.cpp
  src/document_files/core/index_sync.cpp
  src/documents/document_records.cpp
  src/documents/draft_snapshot_records.cpp
  src/downloads/model_download.cpp
  src/engine/chat_supervision.cpp
  src/engine/embedding_server.cpp
  src/engine/engine_settings_apply.cpp
  src/engine/engine_status_report.cpp
  src/engine/llama_server.cpp
  src/engine/runtime_device.cpp
  src/engine/sidecar.cpp
  src/filesystem/document_files.cpp
  src/filesystem/file_read.cpp
  src/filesystem/watch/file_watcher.cpp
  src/filesystem/watch/fs_dispatch.cpp
  src/filesystem/write_guard.cpp
  src/indexing/document_indexing.cpp
  src/indexing/embed_on_open.cpp
  src/indexing/embedding_maintenance.cpp
  src/indexing/indexing_worker.cpp
  src/indexing/semantic_search_switch.cpp
  src/models/curated_model_decode.cpp
  src/net/remote_origins.cpp
  src/ostrels/batch/orchestrator.cpp
  src/ostrels/ostrel_registry.cpp
  src/ostrels/run/run_sizing.cpp
  src/ostrels/run/token_ratio.cpp
  src/prompts/capabilities.cpp
  src/prompts/prompt_registry.cpp
  src/prompts/prompts_watcher.cpp
  src/providers/cloud_reply.cpp
  src/providers/local/llama_reply.cpp
  src/providers/local/llama_request.cpp
  src/providers/local/llama_server_engine.cpp
  src/trust/exceptions_document.cpp
  src/ostrels/batch/retry_token_key.cpp
  src/trust/trust_registry.cpp
  src/util/yaml/yaml_reader.cpp)
set(OSTREL_TESTS_COMPILED_ALONE
  tests/app/bridge_long_calls_test.cpp
  tests/app/invoke_signals_test.cpp
  tests/placeholders/output_bytes_program_test.cpp
  tests/chat_tools/plan_prompt_input_test.cpp
  tests/chat_tools/plan_prompt_tool_calls_test.cpp
  tests/chat_tools/text_match_test.cpp
  tests/chat_tools/tool_dispatch_test.cpp
  tests/commands/ostrel_commands_test.cpp
  tests/convert/staging_test.cpp
  tests/downloads/model_download_test.cpp
  tests/downloads/model_storage_test.cpp
  tests/indexing/chunk_store_test.cpp
  tests/indexing/indexing_commands_test.cpp
  tests/indexing/indexing_worker_test.cpp
  tests/indexing/settings_switch_commands_test.cpp
  tests/providers/openai_conversion_test.cpp
  tests/search/semantic_search_test.cpp
  tests/trust/document_exceptions_test.cpp
  tests/trust/playbook_inspection_test.cpp
  tests/trust/trust_registry_test.cpp)

# ostrel_batch_sources(<target> <batch folder> <file pattern> <files left alone>...): replaces the
# target's files that match the pattern by batch files of eight that include them. A file with
# definitions or compiler options of its own, or named among the files left alone, stays on its
# own. The batch files name their files by relative paths, so that they read the same in every
# checkout and the compile cache hits them there too.
function(ostrel_batch_sources target folder pattern)
  set(alone ${ARGN})
  get_target_property(sources ${target} SOURCES)
  set(kept)
  set(batched)
  foreach(source IN LISTS sources)
    get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(source MATCHES "${pattern}" AND NOT definitions AND NOT options AND NOT relative IN_LIST alone)
      list(APPEND batched ${source})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(out_dir ${PROJECT_BINARY_DIR}/${folder})
  set(batch_idx 0)
  set(text "")
  set(in_batch 0)
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH include ${out_dir} ${source})
    string(APPEND text "#include \"${include}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL 8)
      set(batch ${out_dir}/${target}_${batch_idx}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated by cmake/modules.cmake: files compiled as one unit.\n${text}" @ONLY)
      list(APPEND kept ${batch})
      math(EXPR batch_idx "${batch_idx} + 1")
      set(text "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(batch ${out_dir}/${target}_${batch_idx}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated by cmake/modules.cmake: files compiled as one unit.\n${text}" @ONLY)
    list(APPEND kept ${batch})
  endif()
  # A batch is rebuilt when a file it includes changes: the compiler's dependency list names them.
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  # A class of a named namespace holding a type of its file's anonymous namespace is sound within
  # its own file; in a batch GCC warns because the file is no longer the main one.
  file(GLOB batch_files ${out_dir}/${target}_*.cpp)
  set_source_files_properties(${batch_files} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
endfunction()

function(ostrel_batch_test_sources target)
  ostrel_batch_sources(${target} test_batches "^${PROJECT_SOURCE_DIR}/tests/.*\\.cpp$" ${OSTREL_TESTS_COMPILED_ALONE})
endfunction()

function(ostrel_batch_library_sources target)
  ostrel_batch_sources(${target} source_batches "^${PROJECT_SOURCE_DIR}/src/.*\\.cpp$" ${OSTREL_SOURCES_COMPILED_ALONE})
endfunction()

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
  if(OSTREL_SOURCE_UNITY)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL ostrel_batch_library_sources [[ostrel_${name}]])")
  endif()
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
  if(OSTREL_TEST_UNITY)
    # At the end of the configuration, when every file's own definitions are known.
    # (A deferred call reads its arguments' variables when it runs: the target's name goes in as text.)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL ostrel_batch_test_sources [[${target}]])")
  endif()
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
