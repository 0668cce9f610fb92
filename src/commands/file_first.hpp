#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The file-first document commands of one file: document identity (peek_or_generate_document_id,
// get_document_id, commit_document_id), index_file, the document file reads, saves and probes
// (read_document_file, save_document_file, read_binary_file, save_binary_file,
// parse_document_content, parse_document_file, file_exists, get_file_info,
// check_paths_are_directories) and sync_document_index.
void bind_file_first_commands(CommandHandlers& handlers);

} // namespace ostrel
