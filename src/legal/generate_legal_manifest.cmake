# legal_manifest: writes MANIFEST (bundled/legal/manifest.json) from the built-in legal documents.
# Run it through the build after changing a document: cmake --build build --target legal_manifest
#
# DOCUMENTS is a list of pairs <id>;<file name below LEGAL_DIR>, in manifest order. Each file begins
# with a front matter block of "key: value" lines (a value in quotes is taken as it stands between
# them, without escapes) that gives the document's id, version, title, language, required flag,
# display order and re-acceptance threshold; the digest is the SHA-256 of the body after that
# block, cut as the program cuts it. The manifest is left untouched when nothing but its time
# stamp would change, so running the step twice changes no file.
include(${CMAKE_CURRENT_LIST_DIR}/legal_text_cut.cmake)

function(legal_manifest_fail message)
  message(FATAL_ERROR "legal_manifest: ${message}")
endfunction()

# `value` as the text of a JSON string.
function(legal_json_string value out_var)
  if(value MATCHES "[\t\r\n]")
    legal_manifest_fail("control characters in \"${value}\"")
  endif()
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out_var} "\"${value}\"" PARENT_SCOPE)
endfunction()

set(keys version title language required order requires_reaccept_above_version)

list(LENGTH DOCUMENTS item_count)
math(EXPR odd "${item_count} % 2")
if(item_count EQUAL 0 OR odd)
  legal_manifest_fail("DOCUMENTS must list pairs of an id and a file name")
endif()
math(EXPR last "${item_count} - 1")

set(entries "")
foreach(index RANGE 0 ${last} 2)
  list(GET DOCUMENTS ${index} id)
  math(EXPR file_index "${index} + 1")
  list(GET DOCUMENTS ${file_index} file)
  set(path "${LEGAL_DIR}/${file}")
  if(NOT EXISTS "${path}")
    legal_manifest_fail("${path} does not exist")
  endif()
  # CMake's text reading drops carriage returns, which the program would hash: refuse them.
  file(READ "${path}" hex HEX)
  if(hex MATCHES "^(..)*0d")
    legal_manifest_fail("${file} contains a carriage return; the legal texts use LF line ends only")
  endif()
  file(READ "${path}" text)
  legal_cut_text("${text}" front body)
  if(front STREQUAL "")
    legal_manifest_fail("${file} has no front matter block (--- lines) before its body")
  endif()
  if(front MATCHES ";")
    legal_manifest_fail("${file}: the front matter may not contain ';'")
  endif()

  foreach(key IN LISTS keys ITEMS id)
    unset(meta_${key})
  endforeach()
  string(REPLACE "\n" ";" lines "${front}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([a-z_]+):[ ]*(.*)$")
      set(key "${CMAKE_MATCH_1}")
      string(STRIP "${CMAKE_MATCH_2}" value)
      if(value MATCHES "^\"(.*)\"$" OR value MATCHES "^'(.*)'$")
        set(value "${CMAKE_MATCH_1}")
      endif()
      set(meta_${key} "${value}")
    endif()
  endforeach()

  if(NOT DEFINED meta_id OR NOT meta_id STREQUAL id)
    legal_manifest_fail("${file}: the front matter must say `id: ${id}`")
  endif()
  foreach(key IN LISTS keys)
    if(NOT DEFINED meta_${key} OR meta_${key} STREQUAL "")
      legal_manifest_fail("${file}: the front matter lacks `${key}`")
    endif()
  endforeach()
  if(NOT meta_required MATCHES "^(true|false)$")
    legal_manifest_fail("${file}: `required` must be true or false, not \"${meta_required}\"")
  endif()
  if(NOT meta_order MATCHES "^-?[0-9]+$")
    legal_manifest_fail("${file}: `order` must be a whole number, not \"${meta_order}\"")
  endif()

  string(SHA256 digest "${body}")
  legal_json_string("${id}" id_json)
  legal_json_string("${file}" file_json)
  legal_json_string("${meta_version}" version_json)
  legal_json_string("${meta_title}" title_json)
  legal_json_string("${meta_language}" language_json)
  legal_json_string("${meta_requires_reaccept_above_version}" threshold_json)
  if(NOT entries STREQUAL "")
    string(APPEND entries ",\n")
  endif()
  string(APPEND entries
"    {
      \"id\": ${id_json},
      \"file\": ${file_json},
      \"version\": ${version_json},
      \"sha256\": \"${digest}\",
      \"title\": ${title_json},
      \"language\": ${language_json},
      \"required\": ${meta_required},
      \"order\": ${meta_order},
      \"requires_reaccept_above_version\": ${threshold_json}
    }")
endforeach()

string(TIMESTAMP now "%Y-%m-%dT%H:%M:%S.%f" UTC)
string(SUBSTRING "${now}" 0 23 now) # milliseconds
set(before_time "{\n  \"manifest_version\": \"1\",\n  \"generated_at\": \"")
set(after_time "\",\n  \"documents\": [\n${entries}\n  ]\n}\n")

if(EXISTS "${MANIFEST}")
  file(READ "${MANIFEST}" existing)
  string(REGEX REPLACE "\"generated_at\": \"[^\"]*\"" "\"generated_at\": \"\"" existing "${existing}")
  if(existing STREQUAL "${before_time}${after_time}")
    message(STATUS "legal_manifest: ${MANIFEST} is up to date")
    return()
  endif()
endif()

# Written beside the target and renamed over it, so an interrupted run leaves the old manifest.
file(WRITE "${MANIFEST}.tmp" "${before_time}${now}Z${after_time}")
file(RENAME "${MANIFEST}.tmp" "${MANIFEST}")
message(STATUS "legal_manifest: wrote ${MANIFEST}")
