/*
 * Reads the provider text and fills in a document's missing language, going from the document id
 * to a file path in the database and from there to the file's front matter. A step that fails on
 * that way ends it and leaves the context unchanged.
 */
#include "ostrels/run/run_context.hpp"

#include <filesystem>
#include <system_error>

#include "database/database.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel {

Result<providers::ProviderType> resolve_provider(std::string_view text)
{
    const std::string normalised = unicode_lowercase(trim_white_space(text));
    if (normalised == "local")
        return providers::ProviderType::Local;
    if (normalised == "cloud")
        return providers::ProviderType::Cloud;
    return fail("Unknown provider '", normalised, "' (expected 'local' or 'cloud')");
}

Result<std::string> lookup_document_file_path(Database& db, std::string_view document_id)
{
    // The lock ends with this function, so the caller reads the file without holding the database.
    auto connection = db.lock();
    auto query = OSTREL_TRY(connection->prepare("SELECT file_path FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(query.bind(1, document_id));
    if (!OSTREL_TRY(query.step()))
        return fail("Document not found: ", document_id);
    return query.get<std::string>(0);
}

void resolve_document_context(Database& db, ExecutionContext& context)
{
    if (!context.document || context.document->language)
        return;
    const std::string& id = context.document->id;
    if (id.empty() || id == "unknown")
        return;
    auto path = lookup_document_file_path(db, id);
    if (!path)
        return;
    // Only a regular file: opening a named pipe or a device could wait without end on this thread.
    std::error_code error;
    // The error_code overload answers false for a missing or unreachable path instead of throwing.
    if (!std::filesystem::is_regular_file(*path, error))
        return;
    auto bytes = read_file_prefix(*path, kFrontmatterReadLimit);
    if (!bytes)
        return;
    // The prefix can end inside a multi-byte character; the lossy conversion replaces such broken
    // bytes, so the cut alone does not leave invalid UTF-8.
    auto parsed = try_parse_frontmatter(utf8::to_valid_lossy(*bytes));
    if (!parsed || !parsed->frontmatter.ostrel || !parsed->frontmatter.ostrel->language)
        return;
    context.document->language = *parsed->frontmatter.ostrel->language;
}

} // namespace ostrel
