/*
 * Names the loggers that the document code passes to log::get, so messages from several files
 * share one target.
 */
#pragma once

#include <string_view>

namespace ostrel::documents {

inline constexpr std::string_view kDocumentsLogTarget = "ostrel_lib::commands::documents";
inline constexpr std::string_view kWorkspaceLogTarget = "ostrel_lib::commands::workspace";
inline constexpr std::string_view kDocumentDetailsLogTarget = "ostrel_lib::commands::document_details";

} // namespace ostrel::documents
