#pragma once

// The context work every command that runs or sizes a recipe shares: the page's provider text as
// a provider, and the document's language completed from the document file's front matter. (The
// default meta block of a context is current_meta_times, beside the context reader.)

#include <string>
#include <string_view>

#include "ostrels/execution_context.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;

// The bytes of a document file read for its front matter; the body is never needed.
inline constexpr std::size_t kFrontmatterReadLimit = 65536;

// "local" or "cloud" after trimming white space and lower-casing. Anything else fails with
// "Unknown provider '<normalised text>' (expected 'local' or 'cloud')".
Result<providers::ProviderType> resolve_provider(std::string_view text);

// The stored file path of a document. Fails with "Document not found: <id>" when no row has the
// id, or with the database's error.
Result<std::string> lookup_document_file_path(Database& db, std::string_view document_id);

// Sets the context document's `language` from the `ostrel.language` of the document file's front
// matter, when the context has a document without a language whose id is neither empty nor
// "unknown". Reads at most the first 64 KiB of the file, as lossy UTF-8; a missing row, a file
// that is not a regular file or cannot be read, and a front matter that does not close within
// those bytes or does not parse leave the context as it came. Never fails and logs nothing.
void resolve_document_context(Database& db, ExecutionContext& context);

} // namespace ostrel
