#pragma once

// The log target of the file-first document commands.

namespace ostrel::document_files {

inline constexpr const char* kFileFirstLogTarget = "ostrel_lib::commands::file_first";

} // namespace ostrel::document_files
